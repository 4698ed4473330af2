// The rows of SQLProcedures: one routine's values read from its ROUTINES
// row and its parameter counts, and the 8-column result built from them.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_ROWS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_ROWS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// One SQLProcedures row. Empty texts are NULL cells.
struct SQLProcedures {
  std::string procedure_cat;
  std::string procedure_schem;
  std::string procedure_name;
  std::int16_t num_input_params = 0;
  std::int16_t num_output_params = 0;
  std::string remarks;
  std::int16_t procedure_type = 0;  // 1 procedure, 2 function, 0 other
};

// A whole decimal text with an optional leading "-" that fits 64 bits;
// nullopt for anything else (empty, blanks, "+", a fraction).
std::optional<std::int64_t> ParseDecimalInt64(absl::string_view text);

// A parameter count cell: its decimal value, limited to 16 bits; 0 for a
// NULL or non-decimal cell (a sum over no rows is NULL).
std::int16_t ReadParameterCount(
    const tarnwell_v2_minimal_internal::ColumnData& cell);

// The row of one routine from its ROUTINES row (at least nine cells:
// catalog, schema and name first, type seventh, remarks ninth) and the
// first row of its count query (at least two cells: inputs, outputs). A
// FUNCTION's return value is one of its parameter rows, so its input count
// loses one (never going below 0). Failures: "HY000" "No parameter data
// found" without a count row, "Unexpected column count in procedure
// response" and "Unexpected column count in parameter response" for short
// rows.
odbc_internal::StatusRecordOr<SQLProcedures> ProcedureFromRows(
    const tarnwell_v2_minimal_internal::RowData& routine_row,
    const std::vector<tarnwell_v2_minimal_internal::RowData>& count_rows);

// The result's schema: the SQLProcedures columns in the order of their
// names, each with its own position.
std::vector<ColumnSchema> CreateProcedureRowSchema();

// The eight cells of one row, in column order; NUM_RESULT_SETS is -1.
DSRow CreateProcedureDSRow(const SQLProcedures& procedure);

// The SQLProcedures result of `procedures`, in list order.
ResultSet ProcessProcedures(const std::vector<SQLProcedures>& procedures);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_ROWS_H_
