/*
 * Turns `TypeInfo` records into result rows, supplies the matching column layout, and picks the
 * record that describes a given column. The cells in `TypeInfoToDSRow` and the positions in
 * `TypeInfoColumnList` describe the same columns and must change together. Lookups read the shared
 * type table and return copies, so callers cannot alter it.
 */
#include "cloud/odbc/tw_driver/internal/results/type_info_rows.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

DSValue Text(absl::string_view text) { return DSValue::FromText(text); }

// Keeps an absent text apart from an empty one: the first becomes a NULL cell, the second a value
// with no bytes.
DSValue OptionalText(const std::optional<absl::string_view>& text) {
  return text ? DSValue::FromText(*text) : DSValue::Null();
}

// The parameter widens narrower fields with their sign before they are stored, so SQL_BIT, which
// is -7, is still -7 in 8 bytes.
DSValue Integer(std::int64_t value) { return DSValue::FromObject(value); }

// The row named `type_name` under `sql_type`; the table holds every name
// this is called with.
const TypeInfo& Row(SQLSMALLINT sql_type, absl::string_view type_name) {
  return TypeInfoTable().at(sql_type).at(type_name);
}

}  // namespace

DSRow TypeInfoToDSRow(const TypeInfo& info) {
  // The order of the initializers is the column position: `type_name` is cell 0 and
  // `interval_precision` is cell 18.
  return DSRow{
      Text(info.type_name),
      Integer(info.data_type),
      Integer(info.column_size),
      OptionalText(info.literal_prefix),
      OptionalText(info.literal_suffix),
      OptionalText(info.create_params),
      Integer(info.nullable),
      Integer(info.case_sensitive),
      Integer(info.searchable),
      Integer(info.unsigned_attribute),
      Integer(info.fixed_prec_scale),
      Integer(info.auto_unique_value),
      Text(info.local_type_name),
      Integer(info.minimum_scale),
      Integer(info.maximum_scale),
      Integer(info.sql_data_type),
      Integer(info.sql_datetime_sub),
      Integer(info.num_prec_radix),
      Integer(info.interval_precision),
  };
}

void TypeInfoResultSchema(std::vector<ColumnSchema>& schema) {
  std::vector<ColumnSchema> columns(TypeInfoColumnList().size());
  for (const auto& entry : TypeInfoColumnList()) {
    // Places each column by its own index, so the list's iteration order does not matter. The
    // indexes must run from 0 to size - 1 without gaps or repeats.
    columns[entry.second.col_index] = entry.second;
  }
  schema.insert(schema.end(), columns.begin(), columns.end());
}

void CStringToDSValue(const char* text, DSValue& target) {
  target.is_null = false;
  // A null pointer gives an empty value that is not NULL, the same as "", and drops bytes left
  // from earlier use.
  if (text == nullptr) {
    target.bytes.clear();
    return;
  }
  target.bytes.assign(text, text + std::strlen(text));
}

TypeInfo FindColumnTypeInfo(SQLSMALLINT sql_type, absl::string_view type_name,
                            bool is_repeated) {
  // The repeated check and the aliases come before `sql_type` is used, so for them the caller's
  // SQL type has no effect.
  if (is_repeated) return Row(SQL_VARCHAR, "ARRAY");
  if (type_name == "INTEGER") return Row(SQL_BIGINT, "INT64");
  if (type_name == "BOOLEAN") return Row(SQL_BIT, "BOOL");
  if (type_name == "FLOAT") return Row(SQL_DOUBLE, "FLOAT64");
  if (type_name == "DECIMAL") return Row(SQL_NUMERIC, "NUMERIC");
  if (type_name == "STRUCT" || type_name == "RECORD") {
    return Row(SQL_VARCHAR, "STRUCT");
  }
  // The name is needed as well as the SQL type, because NUMERIC and BIGNUMERIC share SQL_NUMERIC.
  // A missing group or name falls through to "STRING" instead of failing.
  if (const TypeInfoGroup* group = FindTypeInfoGroup(sql_type)) {
    auto found = group->find(type_name);
    if (found != group->end()) return found->second;
  }
  return Row(SQL_VARCHAR, "STRING");
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
