// Workers of SQLGetDiagField and SQLGetDiagRec.
//
// They read the diagnostics that the previous call on a handle left, without
// clearing them, and never append to them: a failure of the read-out itself
// is reported only through the return code.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_ODBC_DIAGNOSTICS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_ODBC_DIAGNOSTICS_H_

#include <sql.h>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// A copy of the diagnostics of `handle` given as ODBC `handle_type`.
odbc_internal::StatusRecordOr<odbc_internal::Diagnostics> GetDiagnostics(
    SQLSMALLINT handle_type, SQLHANDLE handle);

// Header fields are answered whatever `record_number`; record fields need a
// record (SQL_NO_DATA above the count). Integers are written at the width
// the ODBC headers give them (SQLLEN for the row counts and row number).
SQLRETURN SQLGetDiagFieldInternal(SQLSMALLINT handle_type, SQLHANDLE handle,
                                  SQLSMALLINT record_number,
                                  SQLSMALLINT identifier, SQLPOINTER value,
                                  SQLSMALLINT buffer_length,
                                  SQLSMALLINT* string_length);

// `sql_state` receives at most five characters and a zero byte.
SQLRETURN SQLGetDiagRecInternal(SQLSMALLINT handle_type, SQLHANDLE handle,
                                SQLSMALLINT record_number, SQLCHAR* sql_state,
                                SQLINTEGER* native_error, SQLCHAR* message,
                                SQLSMALLINT buffer_length,
                                SQLSMALLINT* message_length);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_ODBC_DIAGNOSTICS_H_
