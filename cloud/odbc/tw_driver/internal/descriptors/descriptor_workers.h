// Workers of the descriptor functions, called by the exports under the
// descriptor's lock. Text values are UTF-8.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_WORKERS_H_

#include <sql.h>
#include <sqlext.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The source comes first. An implementation row descriptor as target gives "HY016", even when it
// is also the source; any other descriptor copied onto itself succeeds unchanged.
SQLRETURN SQLCopyDescInternal(SQLHDESC source, SQLHDESC target);
// Outcomes after the handle check are reported through the descriptor's own diagnostics.
SQLRETURN SQLGetDescFieldInternal(SQLHDESC descriptor, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value,
                                  SQLINTEGER buffer_length,
                                  SQLINTEGER* string_length);
// Reads several fields of one record in a single call, each through its own output pointer.
SQLRETURN SQLGetDescRecInternal(SQLHDESC descriptor, SQLSMALLINT record,
                                SQLCHAR* name, SQLSMALLINT buffer_length,
                                SQLSMALLINT* name_length, SQLSMALLINT* type,
                                SQLSMALLINT* subtype, SQLLEN* length,
                                SQLSMALLINT* precision, SQLSMALLINT* scale,
                                SQLSMALLINT* nullable);
// A successful set on an existing IPD record numbered 1 or higher marks it as described by the
// application, and a later preparation keeps it.
SQLRETURN SQLSetDescFieldInternal(SQLHDESC descriptor, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value,
                                  SQLINTEGER buffer_length);
// Marks IPD records on success just as SQLSetDescFieldInternal does.
SQLRETURN SQLSetDescRecInternal(SQLHDESC descriptor, SQLSMALLINT record,
                                SQLSMALLINT type, SQLSMALLINT subtype,
                                SQLLEN length, SQLSMALLINT precision,
                                SQLSMALLINT scale, SQLPOINTER data,
                                SQLLEN* string_length, SQLLEN* indicator);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DESCRIPTOR_WORKERS_H_
