/*
 * Turns the service's parameter rows into the result set of SQLProcedureColumns.
 * ParseProcedureParameters copies cells into ProcedureParameter texts by position;
 * ProcessProcedureColumnResults later filters a routine's parameters by name and has
 * CreateProcedureColumnDSRow build a row for those that remain. Values stay text until that last
 * step, so a bad type or ordinal surfaces when the row is built, not when it is parsed. An error
 * at any step ends the operation without a partial result.
 */
#include "cloud/odbc/tw_driver/internal/catalog/procedure_column_rows.h"

#include "cloud/odbc/tw_driver/internal/catalog/column_metadata.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_rows.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/service_types.h"
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"
#include "re2/re2.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// Empty text and a missing value are the same to these rows: both are reported as NULL.
DSValue TextOrNull(const std::string& text) {
  return text.empty() ? DSValue::Null() : DSValue::FromText(text);
}
DSValue Int64Cell(std::int64_t value) { return DSValue::FromObject(value); }
DSValue OptionalCell(const std::optional<std::int64_t>& value) {
  return value ? Int64Cell(*value) : DSValue::Null();
}

odbc_internal::StatusRecord Hy000(const char* where, const char* message) {
  TW_LOG(ERROR) << where << ":: " << message << ".";
  return odbc_internal::StatusRecord(odbc_internal::SqlStateHY000(), message);
}

}  // namespace

odbc_internal::StatusRecordOr<std::vector<ProcedureParameter>>
ParseProcedureParameters(const std::vector<tw::RowData>& rows) {
  std::vector<ProcedureParameter> parameters;
  for (const auto& row : rows) {
    const auto& cells = row.columns;
    // Guards the fixed indexes 0 to 7 below; additional cells are ignored.
    if (cells.size() < 8) {
      return Hy000("FetchTWProcedureData",
                   "Unexpected column count in the response");
    }
    ProcedureParameter p;
    p.catalog = cells[0].value;
    p.schema = cells[1].value;
    p.procedure_name = cells[2].value;
    // A NULL ordinal becomes empty text, which CreateProcedureColumnDSRow later refuses as an
    // invalid ordinal position.
    p.ordinal_position = cells[3].is_null ? std::string() : cells[3].value;
    p.parameter_mode = cells[4].value;
    p.nullability = cells[5].is_null ? "NO" : "YES";
    p.parameter_name = cells[6].value;
    p.data_type = cells[7].value;
    parameters.push_back(std::move(p));
  }
  return parameters;
}

std::vector<ColumnSchema> CreateProcedureColumnRowSchema() {
  std::vector<ColumnSchema> schema;
  for (const auto& entry : ProcedureColumnsColumnList()) {
    schema.push_back(entry.second);
  }
  return schema;
}

odbc_internal::StatusRecordOr<DSRow> CreateProcedureColumnDSRow(
    const ProcedureParameter& parameter) {
  const std::string& mode = parameter.parameter_mode;
  // The comparison is exact, so an empty or unknown mode counts as input.
  const std::int64_t column_type = mode == "OUT" ? SQL_PARAM_OUTPUT
                                   : mode == "INOUT"
                                       ? SQL_PARAM_INPUT_OUTPUT
                                       : SQL_PARAM_INPUT;
  auto data_type = GetSQLDataType(parameter.data_type, false);
  if (!data_type.ok()) return data_type.record_or_success();
  auto type_name = GetTypeDescription(parameter.data_type);
  if (!type_name.ok()) return type_name.record_or_success();
  auto sizes = GetFixedColumnMetadata(parameter.data_type,
                                      kProcedureColumnStringLength);
  if (!sizes.ok()) {
    return Hy000("CreateProcedureColumnDSRow",
                 "Failed to retrieve fixed column metadata");
  }
  // Falls back to the concise type when there is no separate verbose one, so the cell always has a
  // value.
  const SQLSMALLINT sql_data_type =
      GetSQLVerboseDataType(*data_type).value_or(*data_type);
  auto datetime_sub = GetSQLDateTimeSub(sql_data_type, *data_type);
  if (!datetime_sub.ok()) return datetime_sub.record_or_success();
  // "3" gives 3 and "0" is accepted; "", "-1" and "3x" are refused.
  const auto ordinal = ParseDecimalInt64(parameter.ordinal_position);
  if (!ordinal || *ordinal < 0) {
    return Hy000("CreateProcedureColumnDSRow", "Invalid ordinal position");
  }
  // The override applies to "OUT" alone; an "INOUT" parameter keeps the length derived from its
  // type.
  const std::optional<std::int64_t> octet_length =
      mode == "OUT" ? std::optional<std::int64_t>(kProcedureColumnStringLength)
                    : sizes->char_octet_length;
  // Order matters, as cells have no names. The two fixed NULLs are the remarks and the default
  // value; the concise type comes sixth and the verbose type fifteenth.
  return DSRow{
      TextOrNull(parameter.catalog),
      TextOrNull(parameter.schema),
      TextOrNull(parameter.procedure_name),
      TextOrNull(parameter.parameter_name),
      Int64Cell(column_type),
      Int64Cell(*data_type),
      TextOrNull(*type_name),
      OptionalCell(sizes->column_size),
      OptionalCell(sizes->buffer_length),
      OptionalCell(sizes->decimal_digits),
      OptionalCell(sizes->num_prec_radix),
      Int64Cell(parameter.nullability == "YES" ? SQL_NULLABLE : SQL_NO_NULLS),
      DSValue::Null(),
      DSValue::Null(),
      Int64Cell(sql_data_type),
      *datetime_sub ? Int64Cell(**datetime_sub) : DSValue::Null(),
      OptionalCell(octet_length),
      Int64Cell(*ordinal),
      TextOrNull(parameter.nullability),
  };
}

odbc_internal::StatusRecordOr<ResultSet> ProcessProcedureColumnResults(
    const Procedure& procedure, absl::string_view column,
    SQLULEN metadata_id) {
  ResultSet result;
  result.schema = CreateProcedureColumnRowSchema();
  std::unique_ptr<RE2> matcher;
  // A null matcher means no filtering. With SQL_TRUE a matcher is built even for "" or "%", so
  // those are not shortcuts for all parameters in that mode.
  if (metadata_id == SQL_TRUE || (!column.empty() && column != "%")) {
    auto made = MakeSearchPatternMatcher(column, metadata_id);
    if (!made.ok()) return made.record_or_success();
    matcher = std::move(*made);
  }
  for (const auto& parameter : procedure.parameters) {
    // Filtering comes before the row is built, so an unsupported type in a parameter that was not
    // selected does not fail the call.
    if (matcher && !RE2::FullMatch(parameter.parameter_name, *matcher)) {
      continue;
    }
    auto row = CreateProcedureColumnDSRow(parameter);
    if (!row.ok()) return row.record_or_success();
    result.rows.push_back(*row);
  }
  return result;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
