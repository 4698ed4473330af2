/*
 * Converts routine and parameter-count rows into SQLProcedures values and those into the result
 * set of SQLProcedures. ProcedureFromRows reads cells by position after checking the row widths,
 * and ProcessProcedures lays the values out as typed cells under the schema. Malformed rows fail
 * with a logged HY000 record, whereas an unreadable count merely becomes 0.
 */
#include "cloud/odbc/tw_driver/internal/catalog/procedure_rows.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

odbc_internal::StatusRecord Fail(const char* message) {
  TW_LOG(ERROR) << "FetchTWSQLProcedureData:: " << message << ".";
  return odbc_internal::StatusRecord(odbc_internal::SqlStateHY000(), message);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// count.
std::int16_t To16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int16_t>::min(),
      std::numeric_limits<std::int16_t>::max()));
}

DSValue TextOrNull(const std::string& text) {
  return text.empty() ? DSValue::Null() : DSValue::FromText(text);
}

DSValue Int64Cell(std::int64_t value) { return DSValue::FromObject(value); }

}  // namespace

std::optional<std::int64_t> ParseDecimalInt64(absl::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto parsed = std::from_chars(text.data(), end, value, 10);
  // Requires the whole text to be consumed: "12" gives 12, while "12a", " 12", "+12" and values
  // beyond 64 bits give nothing. A leading minus is accepted, so callers check the sign
  // themselves.
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) {
    return std::nullopt;
  }
  return value;
}

std::int16_t ReadParameterCount(const tw::ColumnData& cell) {
  if (cell.is_null) return 0;
  return To16(ParseDecimalInt64(cell.value).value_or(0));
}

odbc_internal::StatusRecordOr<SQLProcedures> ProcedureFromRows(
    const tw::RowData& routine_row, const std::vector<tw::RowData>& count_rows) {
  // Tested first because front() below is undefined on an empty vector.
  if (count_rows.empty()) return Fail("No parameter data found");
  const auto& routine = routine_row.columns;
  // Nine cells are needed because the remarks are read from index 8.
  if (routine.size() < 9) {
    return Fail("Unexpected column count in procedure response");
  }
  SQLProcedures row;
  row.procedure_cat = routine[0].value;
  row.procedure_schem = routine[1].value;
  row.procedure_name = routine[2].value;
  row.remarks = routine[8].value;
  const std::string& type = routine[6].value;
  // Other types, such as "TABLE FUNCTION", get 0, the ODBC value for an unknown type.
  row.procedure_type = type == "PROCEDURE" ? 1 : type == "FUNCTION" ? 2 : 0;
  const auto& counts = count_rows.front().columns;
  if (counts.size() < 2) {
    return Fail("Unexpected column count in parameter response");
  }
  row.num_input_params = ReadParameterCount(counts[0]);
  // A function reports one input fewer than counted: 3 becomes 2. The test for a positive count
  // keeps 0 from becoming -1.
  if (row.procedure_type == 2 && row.num_input_params > 0) {
    --row.num_input_params;
  }
  row.num_output_params = ReadParameterCount(counts[1]);
  return row;
}

std::vector<ColumnSchema> CreateProcedureRowSchema() {
  std::vector<ColumnSchema> schema;
  for (const auto& entry : ProceduresColumnList()) {
    schema.push_back(entry.second);
  }
  return schema;
}

// Cells follow the ODBC column order. The constant -1 fills the result-set count, which
// SQLProcedures has no value for here.
DSRow CreateProcedureDSRow(const SQLProcedures& procedure) {
  return {
      TextOrNull(procedure.procedure_cat),
      TextOrNull(procedure.procedure_schem),
      TextOrNull(procedure.procedure_name),
      Int64Cell(procedure.num_input_params),
      Int64Cell(procedure.num_output_params),
      Int64Cell(-1),
      TextOrNull(procedure.remarks),
      Int64Cell(procedure.procedure_type),
  };
}

// Keeps the input order; an empty list still gives the full schema with no rows.
ResultSet ProcessProcedures(const std::vector<SQLProcedures>& procedures) {
  ResultSet result;
  result.schema = CreateProcedureRowSchema();
  for (const auto& procedure : procedures) {
    result.rows.push_back(CreateProcedureDSRow(procedure));
  }
  return result;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
