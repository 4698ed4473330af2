// Small stateless helpers shared by the driver's layers: tests and tables
// over ODBC C data types, the tests that tell which diagnostic, descriptor
// and information fields carry text (the wide exports convert only those),
// the private endpoint name inside the PrivateEndpointLinkUris setting, and
// Base64 text of binary parameter values.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UTILS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UTILS_H_

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The C types SQLGetData accepts (ODBC 3.x codes; the ODBC 2.x date and time
// codes are rejected).
bool IsValidCType(SQLSMALLINT c_type);

// SQL_C_CHAR, SQL_C_WCHAR and SQL_C_BINARY.
bool IsCharOrBinaryCType(SQLSMALLINT c_type);

// The C type SQL_C_DEFAULT stands for with a column of `sql_type`;
// SQL_C_CHAR for character, interval and unknown types.
SQLSMALLINT GetDefaultCType(SQLSMALLINT sql_type);

// The size in bytes of the fixed-size buffer of `c_type`, or `fallback` for
// variable-length and unknown types.
SQLLEN GetCTypeOctetLength(SQLSMALLINT c_type, SQLLEN fallback);

// Whether the diagnostic field, descriptor field or information type holds
// text (as opposed to an integer).
bool IsStringDiagField(SQLSMALLINT diag_identifier);
bool IsStringDescField(SQLSMALLINT field_identifier);
bool IsStringInfoType(SQLUSMALLINT info_type);

// The private endpoint name inside a PrivateEndpointLinkUris value: the text
// between "TARNWELL=https://" and the next "-" + the service's API host, or
// empty when either is missing.
std::string ExtractPrivateEndpointName(absl::string_view link_uris);

// Standard padded Base64 without line breaks. A null buffer or a length of
// 0 or less gives the empty text.
std::string BytesToBase64(const void* bytes, SQLLEN length);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UTILS_H_
