/*
 * Defines the 17 type rows as compile-time constants and serves them in two shapes: a flat array
 * in definition order and a map grouped by SQL type. Each row starts as a positional Row, directly
 * or through a helper for the text types, and is expanded to the full column set. The map is
 * filled from the same array, so a row added there reaches both shapes. The array size is part of
 * the public signature, so adding a row also means changing the 17 in the header.
 */
#include "cloud/odbc/tw_driver/internal/constants/type_info.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

constexpr absl::string_view kDoubleQuote = "\"";
constexpr absl::string_view kSingleQuote = "'";
// Ends with the opening quote of the literal, so the BYTES row pairs it with a plain kSingleQuote
// suffix.
constexpr absl::string_view kBytesPrefix = "0x'";
constexpr absl::string_view kPrecisionScale = "PRECISION,SCALE";
// An empty optional, which stays distinct from a text that is present but empty.
constexpr std::optional<absl::string_view> kAbsent = std::nullopt;

// The columns that vary between rows; the others are fixed below.
struct Row {
  // Rows are brace-initialized by position and many neighbouring fields share the type
  // SQLSMALLINT, so two swapped values would still compile. Keep the field order and the rows in
  // step.
  absl::string_view type_name;
  // Also the key under which TypeInfoTable files the row.
  SQLSMALLINT data_type;
  SQLINTEGER column_size;
  std::optional<absl::string_view> literal_prefix;
  std::optional<absl::string_view> literal_suffix;
  std::optional<absl::string_view> create_params;
  SQLSMALLINT nullable;
  SQLSMALLINT case_sensitive;
  SQLSMALLINT searchable;
  SQLSMALLINT fixed_prec_scale;
  // Equal to maximum_scale in every row but TIMESTAMP, which spans 0 to 6.
  SQLSMALLINT minimum_scale;
  SQLSMALLINT maximum_scale;
  // Differs from data_type only for the date and time types: DATE has SQL_TYPE_DATE there and
  // SQL_DATETIME here, with SQL_CODE_DATE in the next field telling which one it is.
  SQLSMALLINT sql_data_type;
  SQLSMALLINT sql_datetime_sub;
  SQLINTEGER num_prec_radix;
};

// Fills TypeInfo by position, so these initializers must follow the declaration order in the
// header.
constexpr TypeInfo MakeTypeInfo(const Row& row) {
  return TypeInfo{row.type_name,
                  row.data_type,
                  row.column_size,
                  row.literal_prefix,
                  row.literal_suffix,
                  row.create_params,
                  row.nullable,
                  row.case_sensitive,
                  row.searchable,
                  /*unsigned_attribute=*/0,
                  row.fixed_prec_scale,
                  /*auto_unique_value=*/0,
                  /*local_type_name=*/row.type_name,
                  row.minimum_scale,
                  row.maximum_scale,
                  row.sql_data_type,
                  row.sql_datetime_sub,
                  row.num_prec_radix,
                  /*interval_precision=*/0};
}

// The service types reported as single-quoted SQL_VARCHAR text of up to
// 16384 characters; they differ only in these columns.
constexpr TypeInfo MakeTextTypeInfo(absl::string_view type_name,
                                    SQLSMALLINT nullable,
                                    SQLSMALLINT case_sensitive,
                                    SQLSMALLINT searchable,
                                    SQLSMALLINT sql_datetime_sub) {
  // SQL_VARCHAR appears twice, first as data_type and then as sql_data_type; the closing 2 is the
  // radix.
  return MakeTypeInfo({type_name, SQL_VARCHAR, 16384, kSingleQuote,
                       kSingleQuote, kAbsent, nullable, case_sensitive,
                       searchable, SQL_FALSE, 0, 0, SQL_VARCHAR,
                       sql_datetime_sub, 2});
}

// Some values differ from ODBC's conventions on purpose and are reported as
// they stand (SQL_DATETIME_SUB is set for non-datetime types, FLOAT64, TIME
// and TIMESTAMP quote literals with a double quote).
constexpr std::array<TypeInfo, 17> kRecords = {{
    MakeTypeInfo({"INT64", SQL_BIGINT, 19, kAbsent, kAbsent, kAbsent,
                  SQL_NULLABLE, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE, 0, 0,
                  SQL_BIGINT, 0, 10}),
    MakeTypeInfo({"BOOL", SQL_BIT, 1, kAbsent, kAbsent, kAbsent, SQL_NULLABLE,
                  SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE, 0, 0, SQL_BIT, 0, 10}),
    MakeTypeInfo({"DATE", SQL_TYPE_DATE, 10, kAbsent, kAbsent, kAbsent,
                  SQL_NULLABLE, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE, 0, 0,
                  SQL_DATETIME, SQL_CODE_DATE, 10}),
    MakeTypeInfo({"FLOAT64", SQL_DOUBLE, 53, kDoubleQuote, kDoubleQuote,
                  kAbsent, SQL_NULLABLE, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE,
                  0, 0, SQL_DOUBLE, 1, 2}),
    MakeTypeInfo({"TIME", SQL_TYPE_TIME, 15, kDoubleQuote, kDoubleQuote,
                  kAbsent, SQL_NULLABLE, SQL_FALSE, SQL_SEARCHABLE, SQL_FALSE,
                  0, 0, SQL_DATETIME, SQL_CODE_TIME, 2}),
    MakeTypeInfo({"TIMESTAMP", SQL_TYPE_TIMESTAMP, 26, kDoubleQuote,
                  kDoubleQuote, kAbsent, SQL_NULLABLE, SQL_FALSE,
                  SQL_SEARCHABLE, SQL_FALSE, 0, 6, SQL_DATETIME,
                  SQL_CODE_TIMESTAMP, 2}),
    MakeTypeInfo({"DATETIME", SQL_TYPE_TIMESTAMP, 26, kSingleQuote,
                  kSingleQuote, kAbsent, SQL_NULLABLE, SQL_FALSE,
                  SQL_SEARCHABLE, SQL_FALSE, 0, 0, SQL_DATETIME,
                  SQL_CODE_TIMESTAMP, 2}),
    MakeTypeInfo({"BYTES", SQL_VARBINARY, 16384, kBytesPrefix, kSingleQuote,
                  kAbsent, SQL_NULLABLE, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE,
                  0, 0, SQL_VARBINARY, 3, 2}),
    MakeTextTypeInfo("STRING", SQL_NULLABLE, SQL_TRUE, SQL_SEARCHABLE, 3),
    MakeTextTypeInfo("ARRAY", SQL_NO_NULLS, SQL_TRUE, SQL_PRED_NONE, 3),
    MakeTextTypeInfo("STRUCT", SQL_NULLABLE, SQL_TRUE, SQL_PRED_NONE, 3),
    MakeTextTypeInfo("INTERVAL", SQL_NULLABLE, SQL_FALSE, SQL_SEARCHABLE, 3),
    MakeTextTypeInfo("JSON", SQL_NULLABLE, SQL_FALSE, SQL_SEARCHABLE, 3),
    MakeTextTypeInfo("GEOGRAPHY", SQL_NULLABLE, SQL_TRUE, SQL_PRED_NONE, 3),
    MakeTextTypeInfo("RANGE", SQL_NULLABLE, SQL_FALSE, SQL_SEARCHABLE, 0),
    MakeTypeInfo({"NUMERIC", SQL_NUMERIC, 38, kSingleQuote, kSingleQuote,
                  kPrecisionScale, SQL_NULLABLE, SQL_FALSE, SQL_PRED_BASIC,
                  SQL_TRUE, 9, 9, SQL_NUMERIC, 3, 10}),
    MakeTypeInfo({"BIGNUMERIC", SQL_NUMERIC, 77, kSingleQuote, kSingleQuote,
                  kPrecisionScale, SQL_NULLABLE, SQL_FALSE, SQL_PRED_BASIC,
                  SQL_TRUE, 38, 38, SQL_NUMERIC, 3, 10}),
}};

}  // namespace

// Definition order starts with INT64, whereas a walk of TypeInfoTable starts with BOOL.
const std::array<TypeInfo, 17>& TypeInfoRecords() { return kRecords; }

const TypeInfoMap& TypeInfoTable() {
  // C++ runs the initializer of a local static once, even when several threads make the first call
  // together.
  static const TypeInfoMap* const table = [] {
    auto* map = new TypeInfoMap;
    // The first record of a type creates its group and later ones join it, so SQL_VARCHAR ends up
    // with seven rows and SQL_NUMERIC with two. emplace keeps the earlier record when a name
    // repeats within a type, so names must be unique there.
    for (const TypeInfo& record : kRecords) {
      (*map)[record.data_type].emplace(record.type_name, record);
    }
    return map;
  }();
  return *table;
}

// The returned pointer stays valid for the life of the process, because the table does not change
// once built. SQL_ALL_TYPES is not a key and yields nullptr; a caller that wants all rows walks
// TypeInfoTable.
const TypeInfoGroup* FindTypeInfoGroup(SQLSMALLINT sql_type) {
  const TypeInfoMap& table = TypeInfoTable();
  auto it = table.find(sql_type);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
