// The fixed result-set layouts of the catalog functions and the table types
// the driver reports.
//
// Each layout is a `ColumnList`: an ordered map (byte order of the names)
// from column name to `ColumnSchema`. Positions run 0, 1, 2, ... without
// gaps in the ODBC column order of the function; every column is STRING or
// INT64 and none is repeated. Each list is built on first use and never
// destroyed, so it can be read from any thread and at any time.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CATALOG_COLUMNS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CATALOG_COLUMNS_H_

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using ColumnList = std::map<std::string, ColumnSchema, std::less<>>;

const ColumnList& TablesColumnList();            // SQLTables, 5 columns
const ColumnList& ColumnsColumnList();           // SQLColumns, 18 columns
const ColumnList& PrimaryKeysColumnList();       // SQLPrimaryKeys, 6
const ColumnList& ForeignKeysColumnList();       // SQLForeignKeys, 14
const ColumnList& SpecialColumnsColumnList();    // SQLSpecialColumns, 8
const ColumnList& StatisticsColumnList();        // SQLStatistics, 13
const ColumnList& ProceduresColumnList();        // SQLProcedures, 8
const ColumnList& ProcedureColumnsColumnList();  // SQLProcedureColumns, 19
const ColumnList& TypeInfoColumnList();          // SQLGetTypeInfo, 19
const ColumnList& TablePrivilegesColumnList();   // SQLTablePrivileges, 7
const ColumnList& ColumnPrivilegesColumnList();  // SQLColumnPrivileges, 8

// The first three columns shared by the procedure results
// (PROCEDURE_CAT, PROCEDURE_SCHEM, PROCEDURE_NAME).
const ColumnList& ProcedureBaseColumnList();

// Builds the SQLProcedures layout: a copy of `ProcedureBaseColumnList` with
// NUM_INPUT_PARAMS, NUM_OUTPUT_PARAMS, NUM_RESULT_SETS, REMARKS and
// PROCEDURE_TYPE added at positions 3 to 7. `ProceduresColumnList` holds
// its result.
ColumnList ProcedureResultColumns();

// The column of `list` named exactly `name`, or nullptr.
const ColumnSchema* FindCatalogColumn(const ColumnList& list,
                                      absl::string_view name);

// The entries of `list` in its key order (ascending byte order of the
// names), each keeping its own position: the schema of a catalog result.
std::vector<ColumnSchema> ColumnSchemaFromList(const ColumnList& list);

// The entries of `list` ordered by position.
std::vector<ColumnSchema> ColumnSchemaInPositionOrder(const ColumnList& list);

// The table types reported by the driver, in this order.
inline constexpr std::array<absl::string_view, 5> kTableTypes = {{
    "TABLE",
    "VIEW",
    "EXTERNAL",
    "MATERIALIZED VIEW",
    "SNAPSHOT",
}};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CATALOG_COLUMNS_H_
