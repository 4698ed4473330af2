// Describing a result's columns in the implementation row descriptor and a
// dry run's parameters in the implementation parameter descriptor.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/results/service_types.h"
#include "cloud/odbc/tw_driver/internal/results/type_info_rows.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using tarnwell_v2_minimal_internal::TableFieldSchema;

// Used only when the descriptor has no connection to ask. PopulateIpd does not use it; parameter
// sizes come from the type table.
constexpr std::uint32_t kDefaultStringColumnLength = 16384;

// Both populate functions return this before touching the descriptor, so a null or wrong-kind
// handle changes nothing.
StatusRecord WrongDescriptor(const char* function) {
  TW_LOG(ERROR) << "StatementHandle::" << function
                << "::Invalid descriptor handle.";
  return StatusRecord(odbc_internal::SqlStateHY024(),
                      "Invalid attribute value (invalid descriptor handle)");
}

// The comparison is exact and case-sensitive, so a name spelled differently falls through to the
// caller's other branch.
bool IsOneOf(absl::string_view text,
             std::initializer_list<absl::string_view> names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

// A length kept in a 16-bit precision field; longer lengths saturate.
SQLSMALLINT ToPrecision(std::uint32_t length) {
  // Without the limit the cast would wrap: 100000 would become -31072 instead of 32767.
  return static_cast<SQLSMALLINT>(std::min<std::uint32_t>(
      length, std::numeric_limits<SQLSMALLINT>::max()));
}

std::string TextOrEmpty(const std::optional<absl::string_view>& text) {
  return text ? std::string(*text) : std::string();
}

// The length of STRING and BYTES columns: the connection's setting.
std::uint32_t StringColumnLength(const DescriptorHandle& ird) {
  if (ird.connection == nullptr) return kDefaultStringColumnLength;
  return ird.connection->GetDsnConfiguration().DefaultStringColumnLength;
}

// Works on the caller's record and never on the descriptor, so a failure halfway leaves no partial
// column behind. The order matters: precision has to be final before the octet length and the
// display size are derived from it.
StatusRecord FillColumnRecord(
    const TableFieldSchema& field,
    const tarnwell_v2_minimal_internal::TableReference& table,
    std::uint32_t string_length, DescriptorRecord& record) {
  // A repeated column is described as an array, not as its element: a repeated INT64 becomes
  // SQL_VARCHAR with the type name ARRAY.
  const bool repeated = field.mode == "REPEATED";
  auto sql_type = GetSQLDataType(field.type, repeated);
  if (!sql_type.ok()) {
    StatusRecord failure = sql_type.record_or_success();
    TW_LOG(ERROR) << "StatementHandle::PopulateIrd::GetSQLDataType:: "
                  << failure.message;
    return failure;
  }
  StatusRecord typed =
      record.SetConciseType(*sql_type, kImplementationRowDescriptor);
  if (!typed.IsEmpty()) {
    TW_LOG(ERROR) << "StatementHandle::PopulateIrd::SetConciseType:: "
                  << typed.message;
    return typed;
  }
  record.AssignName(field.name, SQL_NTS);
  record.label = field.name;
  record.base_column_name = field.name;
  record.catalog_name = table.project_id;
  record.schema_name = table.dataset_id;
  record.table_name = table.table_id;
  record.base_table_name = table.table_id;

  // The SQL type alone is not enough for the lookup, since STRING, JSON and arrays all map to
  // SQL_VARCHAR. The service type and the repeated flag tell them apart.
  const TypeInfo info = FindColumnTypeInfo(*sql_type, field.type, repeated);
  const absl::string_view local = info.local_type_name;
  record.type_name = std::string(info.type_name);
  record.local_type_name = std::string(local);
  // These two types are marked case-sensitive whatever the type table holds.
  record.case_sensitive = IsOneOf(field.type, {"INTERVAL", "JSON"})
                              ? SQL_TRUE
                              : info.case_sensitive;
  // The test uses the table's local name, not the field's type. A field typed INTEGER is therefore
  // treated as INT64, while a repeated INT64 has the local name ARRAY and does not count as
  // numeric.
  const bool numeric = IsOneOf(local, {"BIGNUMERIC", "INT64", "NUMERIC"});
  // The radix is the base in which precision is counted: 10 for exact numbers, 2 for FLOAT64, and
  // 0 where none applies.
  record.SetNumPrecRadix(numeric ? 10 : local == "FLOAT64" ? 2 : 0);
  if (numeric || local == "FLOAT64") {
    record.unsigned_ = info.unsigned_attribute != 0 ? SQL_TRUE : SQL_FALSE;
  } else {
    // The flag is read the other way round for non-numeric types: 0 in the type table gives
    // SQL_TRUE, because ODBC reports non-numeric columns as unsigned.
    record.unsigned_ = info.unsigned_attribute == 0 ? SQL_TRUE : SQL_FALSE;
  }

  // This goes by SQL type, so JSON, ARRAY and STRUCT columns, which are also SQL_VARCHAR, get
  // their size like strings.
  const bool text_like = *sql_type == SQL_VARCHAR || *sql_type == SQL_VARBINARY;
  // A STRING(n) or BYTES(n) column is described with its declared length;
  // one without a declared length with the data source's default.
  const std::uint32_t declared =
      field.max_length > 0 && field.max_length <= string_length
          ? static_cast<std::uint32_t>(field.max_length)
          : string_length;
  // Other types ignore the string setting and take the table's size, such as 19 for INT64 or 38
  // for NUMERIC.
  const std::uint32_t size =
      text_like ? declared : static_cast<std::uint32_t>(info.column_size);
  if (IsOneOf(field.type, {"TIME", "DATETIME"})) {
    // Six is the number of fractional-second digits. The text length goes to the length field
    // instead, so a DATETIME has precision 6 and length 26.
    record.precision = 6;
    record.scale = 6;
  } else if (IsOneOf(field.type, {"TIMESTAMP", "DATE"})) {
    // Only the scale is set for these types; precision keeps the value the record already holds.
    record.scale = info.maximum_scale;
  } else {
    // An interval precision in the type table wins; otherwise the size serves as precision,
    // limited to 16 bits.
    record.precision = info.interval_precision != 0 ? info.interval_precision
                                                    : ToPrecision(size);
    record.scale = info.maximum_scale;
  }
  if (field.type == "DATETIME") {
    // A DATETIME is transferred as a timestamp structure, so its octet length is the 16 bytes of
    // that structure rather than its 26 characters.
    record.octet_length = 16;
  } else {
    record.SetOctetLength(*sql_type, size, record.precision);
  }
  // The length of a double is its 15 decimal digits; the 53 in its precision counts binary digits.
  record.length = *sql_type == SQL_DOUBLE ? 15 : size;
  // A repeated column is never null itself, so it is treated like a required one. A field without
  // a mode is nullable.
  record.nullable = IsOneOf(field.mode, {"REQUIRED", "REPEATED"})
                        ? SQL_NO_NULLS
                        : SQL_NULLABLE;
  if (IsOneOf(local, {"BIGNUMERIC", "FLOAT64", "NUMERIC"})) {
    record.literal_prefix.clear();
    record.literal_suffix.clear();
  } else if (local == "BYTES") {
    record.literal_prefix = "0x";
    record.literal_suffix.clear();
  } else if (IsOneOf(local, {"DATE", "TIME", "TIMESTAMP"})) {
    record.literal_prefix = "'";
    record.literal_suffix = "'";
  } else {
    // Types not named above, such as INT64, STRING and DATETIME, take the quoting from the type
    // table, where a missing prefix or suffix becomes empty text.
    record.literal_prefix = TextOrEmpty(info.literal_prefix);
    record.literal_suffix = TextOrEmpty(info.literal_suffix);
  }
  record.SetDisplaySize(*sql_type, size, record.precision);
  return StatusRecord();
}

}  // namespace

// Stores each record only once it is complete. If a column fails, the earlier ones stay in the
// descriptor and the later ones are not reached.
StatusRecord StatementHandle::PopulateIrd(
    DescriptorHandle* ird, const std::vector<TableFieldSchema>& fields,
    const tarnwell_v2_minimal_internal::TableReference& table,
    bool catalog_columns) {
  if (ird == nullptr || ird->kind != kImplementationRowDescriptor) {
    return WrongDescriptor("PopulateIrd");
  }
  const std::uint32_t string_length = StringColumnLength(*ird);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    DescriptorRecord record;
    StatusRecord filled =
        FillColumnRecord(fields[i], table, string_length, record);
    if (!filled.IsEmpty()) return filled;
    // Runs after the general filling because it adjusts a finished record by column name.
    if (catalog_columns) record.PopulateCatalogColumn(fields[i].name);
    // Descriptor records are numbered from 1, since record 0 belongs to the bookmark column.
    ird->SetDescriptorRecord(static_cast<SQLSMALLINT>(i + 1), record);
  }
  return StatusRecord();
}

// Follows the same steps as PopulateIrd with fewer fields, as a parameter has no table, label or
// literal quoting. A failure likewise leaves the parameters already stored.
StatusRecord StatementHandle::PopulateIpd(
    DescriptorHandle* ipd,
    const tarnwell_v2_minimal_internal::JobQueryStatistics& statistics) {
  if (ipd == nullptr || ipd->kind != kImplementationParamDescriptor) {
    return WrongDescriptor("PopulateIpd");
  }
  const auto& parameters = statistics.undeclared_query_parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string& type_text = parameters[i].parameter_type.type;
    const bool repeated = type_text == "ARRAY";
    auto sql_type = GetSQLDataType(type_text, repeated);
    if (!sql_type.ok()) return sql_type.record_or_success();
    DescriptorRecord record;
    StatusRecord typed =
        record.SetConciseType(*sql_type, kImplementationParamDescriptor);
    if (!typed.IsEmpty()) return typed;
    record.AssignName(parameters[i].name, SQL_NTS);
    record.type_name = type_text;
    const TypeInfo info = FindColumnTypeInfo(*sql_type, type_text, repeated);
    if (IsOneOf(type_text, {"TIME", "DATETIME"})) {
      record.precision = 6;
      record.scale = 6;
    } else if (!IsOneOf(type_text, {"TIMESTAMP", "DATE"})) {
      // TIMESTAMP and DATE skip this branch, so both their precision and scale stay as the record
      // already has them.
      record.precision = info.interval_precision != 0
                             ? info.interval_precision
                             : ToPrecision(info.column_size);
      // RANGE is given scale 0 without consulting the type table.
      record.scale = type_text == "RANGE" ? 0 : info.maximum_scale;
    }
    record.length = *sql_type == SQL_DOUBLE ? 15 : info.column_size;
    ipd->SetDescriptorRecord(static_cast<SQLSMALLINT>(i + 1), record);
  }
  return StatusRecord();
}

// Builds a table schema from the type-information columns so that PopulateIrd can describe them
// like a query result. The table reference is empty because these columns belong to no table.
odbc_internal::StatusRecord PopulateTypeInfoIrd(DescriptorHandle* ird) {
  std::vector<ColumnSchema> schema;
  TypeInfoResultSchema(schema);
  auto fields = BuildTableSchemaFromRowSchema(schema, TypeInfoColumnList());
  if (!fields.ok()) return fields.record_or_success();
  StatusRecord populated = StatementHandle::PopulateIrd(
      ird, *fields, tarnwell_v2_minimal_internal::TableReference{},
      /*catalog_columns=*/true);
  if (!populated.IsEmpty()) return populated;
  // In this result NUM_PREC_RADIX is an INTEGER.
  for (SQLSMALLINT i = 1; i <= ird->header.count; ++i) {
    // The record is changed as a copy and stored again under the same number, so the column count
    // stays the same during the loop.
    DescriptorRecord record = ird->RecordOrDefault(i);
    if (record.name != "NUM_PREC_RADIX") continue;
    record.PopulateCatalogColumn(record.name, /*type_info=*/true);
    ird->SetDescriptorRecord(i, record);
  }
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
