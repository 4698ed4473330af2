// The SQLGetTypeInfo result: one row per `TypeInfo`, its 19-column layout,
// and the row that describes a column or parameter of a given type.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_TYPE_INFO_ROWS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_TYPE_INFO_ROWS_H_

#include <sql.h>

#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/constants/type_info.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The 19 cells of `info` in ODBC column order: texts as their bytes, an
// absent LITERAL_PREFIX, LITERAL_SUFFIX or CREATE_PARAMS as NULL, integers
// as 8-byte signed integers.
DSRow TypeInfoToDSRow(const TypeInfo& info);

// Appends the 19 columns (positions 0 to 18; STRING at 0, 3, 4, 5 and 12,
// INT64 elsewhere; none repeated).
void TypeInfoResultSchema(std::vector<ColumnSchema>& schema);

// Sets `target` to the bytes of the zero-terminated `text`, without the
// terminator.
void CStringToDSValue(const char* text, DSValue& target);

// The row describing a column or parameter: "ARRAY" for a repeated one;
// the row of the alias for "INTEGER", "BOOLEAN", "FLOAT", "DECIMAL",
// "STRUCT" and "RECORD"; else the row under `sql_type` and `type_name`; else "STRING".
TypeInfo FindColumnTypeInfo(SQLSMALLINT sql_type, absl::string_view type_name,
                            bool is_repeated);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_TYPE_INFO_ROWS_H_
