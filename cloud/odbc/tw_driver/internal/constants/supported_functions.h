// Which ODBC functions the driver reports as supported through
// SQLGetFunctions.
//
// `SupportedODBC2Functions` holds the ODBC 2.x identifiers that ODBC 3.x
// replaced or kept, `SupportedODBC3Functions` the ODBC 3.x identifiers;
// each maps a function identifier to its supported flag. No identifier is in
// both. An identifier in neither (SQLExtendedFetch, for one) or flagged
// false (SQLSetPos, SQLBulkOperations) is not supported.
// SQLColumnPrivileges and SQLTablePrivileges are reported as supported: they
// answer an empty result set with their columns. Both maps are built on
// first use and never destroyed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_SUPPORTED_FUNCTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_SUPPORTED_FUNCTIONS_H_

#include <sql.h>
#include <sqlext.h>

#include <map>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using SupportedFunctionMap = std::map<SQLUSMALLINT, bool>;

const SupportedFunctionMap& SupportedODBC2Functions();  // 16 identifiers
const SupportedFunctionMap& SupportedODBC3Functions();  // 59 identifiers

// Whether `function_id` is a key of the ODBC 2 or the ODBC 3 map.
bool IsODBC2FunctionId(SQLUSMALLINT function_id);
bool IsODBC3FunctionId(SQLUSMALLINT function_id);

// The flag of `function_id` in the first map that holds it; false when
// neither does.
bool IsFunctionSupported(SQLUSMALLINT function_id);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_SUPPORTED_FUNCTIONS_H_
