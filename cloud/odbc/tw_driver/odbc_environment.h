// Workers of SQLGetEnvAttr and SQLSetEnvAttr, called under the
// environment's lock.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_ODBC_ENVIRONMENT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_ODBC_ENVIRONMENT_H_

#include <sql.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Writes the attribute's value as a 32-bit integer; `buffer_length` and
// `string_length` are not used ("HY092" for a null value pointer).
SQLRETURN SQLGetEnvAttrInternal(SQLHENV environment, SQLINTEGER attribute,
                                SQLPOINTER value, SQLINTEGER buffer_length,
                                SQLINTEGER* string_length);
// The value is the integer carried in the pointer argument.
SQLRETURN SQLSetEnvAttrInternal(SQLHENV environment, SQLINTEGER attribute,
                                SQLPOINTER value, SQLINTEGER string_length);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_ODBC_ENVIRONMENT_H_
