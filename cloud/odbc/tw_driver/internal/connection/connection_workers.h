// Workers of the connection functions, called by the exports under the
// connection's lock. Text arguments and results are UTF-8; lengths of text
// arguments are byte counts or SQL_NTS.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_WORKERS_H_

#include <sql.h>
#include <sqlext.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// In ODBC, browsing can take several calls on one handle, each naming in out_string what the next
// in_string still has to supply.
SQLRETURN SQLBrowseConnectInternal(SQLHDBC connection, SQLCHAR* in_string,
                                   SQLSMALLINT in_length, SQLCHAR* out_string,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* out_length);
// Each text has its own length, so a byte count allows text without a terminator, while SQL_NTS
// requires one.
SQLRETURN SQLConnectInternal(SQLHDBC connection, SQLCHAR* server_name,
                             SQLSMALLINT server_name_length, SQLCHAR* user_name,
                             SQLSMALLINT user_name_length,
                             SQLCHAR* authentication,
                             SQLSMALLINT authentication_length);
// In ODBC this ends the connection but not the handle, which can connect again or be freed
// afterwards.
SQLRETURN SQLDisconnectInternal(SQLHDBC connection);
// The window matters when driver_completion allows prompting; a null one is then answered with
// IM008 by HandleDriverPrompt.
SQLRETURN SQLDriverConnectInternal(SQLHDBC connection, SQLHWND window,
                                   SQLCHAR* in_string, SQLSMALLINT in_length,
                                   SQLCHAR* out_string,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* out_length,
                                   SQLUSMALLINT driver_completion);
// The attribute decides whether value points to a fixed-size integer or to a text buffer; the
// lengths matter for text.
SQLRETURN SQLGetConnectAttrInternal(SQLHDBC connection, SQLINTEGER attribute,
                                    SQLPOINTER value, SQLINTEGER buffer_length,
                                    SQLINTEGER* string_length);
// An integer attribute can travel in the value pointer itself, so value must not be dereferenced
// before the attribute's type is known.
SQLRETURN SQLSetConnectAttrInternal(SQLHDBC connection, SQLINTEGER attribute,
                                    SQLPOINTER value,
                                    SQLINTEGER string_length);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_WORKERS_H_
