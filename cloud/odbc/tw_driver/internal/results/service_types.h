// Translations between the service's type names, `DSType` and ODBC SQL
// types. Names are compared exactly (case-sensitive).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_SERVICE_TYPES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_SERVICE_TYPES_H_

#include <sql.h>

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_type.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The `DSType` a service type name stands for ("INTEGER" is INT64,
// "RECORD" is STRUCT, ...). Any other text: "HY000" "Invalid Data Type: "
// and the text.
odbc_internal::StatusRecordOr<DSType> ConvertDSType(absl::string_view name);

// The service name of `type` ("INT64", "STRUCT", ...). Any other number:
// "HY000" "Invalid TW Data Type: " and the number.
odbc_internal::StatusRecordOr<std::string> GetDataTypeInStr(DSType type);

// The ODBC SQL type of a column of the service type `name`: SQL_VARCHAR for
// every repeated column. "NULL" and unknown names: "HY000" "Invalid Data
// Type: " and the name.
odbc_internal::StatusRecordOr<SQLSMALLINT> GetSQLDataType(
    absl::string_view name, bool is_repeated);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_SERVICE_TYPES_H_
