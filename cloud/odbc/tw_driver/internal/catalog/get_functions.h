// SQLGetFunctions: the worker (declared with the other catalog workers) and
// the two fills of the all-functions answers.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_GET_FUNCTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_GET_FUNCTIONS_H_

#include <sql.h>
#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The SQL_API_ALL_FUNCTIONS answer: entries 1 to 72 of the 100-entry array
// get 1 or 0; entry 0 and entries 73 to 99 are left as they are. A null
// array gives "HY024".
odbc_internal::StatusRecord PopulateSupportedODBC2Functions(
    SQLUSMALLINT* supported);

// The SQL_API_ODBC3_ALL_FUNCTIONS answer: all
// SQL_API_ODBC3_ALL_FUNCTIONS_SIZE words cleared, then one bit per
// supported function. A null bitmap gives "HY024".
odbc_internal::StatusRecord PopulateSupportedODBC3Functions(
    SQLUSMALLINT* supported);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_GET_FUNCTIONS_H_
