/*
 * Defines the column layout of each catalog result once, as constant arrays, and serves them as
 * lists keyed by column name. The order within an array is what sets a column's zero-based
 * position, so inserting or moving an entry renumbers those after it. Each accessor builds its
 * list on the first call and then hands out the same object; the procedures list is put together
 * from a base part and an extra part. The functions at the end look up one column by name or
 * flatten a list into a vector of schemas.
 */
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// A column's name and type; its position is its index in the definition.
struct ColumnDefinition {
  absl::string_view name;
  DSType type;
};

// Short names that keep the tables readable. Every numeric column is declared as a 64-bit integer,
// including those such as DATA_TYPE that ODBC describes as small integers.
constexpr DSType kText = DSType::kString;
constexpr DSType kInteger = DSType::kInt64;

// Positions run from 0 while ODBC numbers result columns from 1, so TABLE_TYPE, at position 3
// here, is the fourth column of the result.
constexpr ColumnDefinition kTablesColumns[] = {
    {"TABLE_CAT", kText},  {"TABLE_SCHEM", kText}, {"TABLE_NAME", kText},
    {"TABLE_TYPE", kText}, {"REMARKS", kText},
};

// DATA_TYPE comes before TYPE_NAME here, at positions 4 and 5; kTypeInfoColumns has the two the
// other way round, at 1 and 0.
constexpr ColumnDefinition kColumnsColumns[] = {
    {"TABLE_CAT", kText},          {"TABLE_SCHEM", kText},
    {"TABLE_NAME", kText},         {"COLUMN_NAME", kText},
    {"DATA_TYPE", kInteger},       {"TYPE_NAME", kText},
    {"COLUMN_SIZE", kInteger},     {"BUFFER_LENGTH", kInteger},
    {"DECIMAL_DIGITS", kInteger},  {"NUM_PREC_RADIX", kInteger},
    {"NULLABLE", kInteger},        {"REMARKS", kText},
    {"COLUMN_DEF", kText},         {"SQL_DATA_TYPE", kInteger},
    {"SQL_DATETIME_SUB", kInteger}, {"CHAR_OCTET_LENGTH", kInteger},
    {"ORDINAL_POSITION", kInteger}, {"IS_NULLABLE", kText},
};

constexpr ColumnDefinition kPrimaryKeysColumns[] = {
    {"TABLE_CAT", kText},   {"TABLE_SCHEM", kText}, {"TABLE_NAME", kText},
    {"COLUMN_NAME", kText}, {"KEY_SEQ", kInteger},  {"PK_NAME", kText},
};

// The referenced key's four columns take positions 0 to 3 and the referencing key's four take 4 to
// 7. Near the end the order flips: FK_NAME is at 11 and PK_NAME at 12.
constexpr ColumnDefinition kForeignKeysColumns[] = {
    {"PKTABLE_CAT", kText},    {"PKTABLE_SCHEM", kText},
    {"PKTABLE_NAME", kText},   {"PKCOLUMN_NAME", kText},
    {"FKTABLE_CAT", kText},    {"FKTABLE_SCHEM", kText},
    {"FKTABLE_NAME", kText},   {"FKCOLUMN_NAME", kText},
    {"KEY_SEQ", kInteger},     {"UPDATE_RULE", kInteger},
    {"DELETE_RULE", kInteger}, {"FK_NAME", kText},
    {"PK_NAME", kText},        {"DEFERRABILITY", kInteger},
};

constexpr ColumnDefinition kTypeInfoColumns[] = {
    {"TYPE_NAME", kText},          {"DATA_TYPE", kInteger},
    {"COLUMN_SIZE", kInteger},     {"LITERAL_PREFIX", kText},
    {"LITERAL_SUFFIX", kText},     {"CREATE_PARAMS", kText},
    {"NULLABLE", kInteger},        {"CASE_SENSITIVE", kInteger},
    {"SEARCHABLE", kInteger},      {"UNSIGNED_ATTRIBUTE", kInteger},
    {"FIXED_PREC_SCALE", kInteger}, {"AUTO_UNIQUE_VALUE", kInteger},
    {"LOCAL_TYPE_NAME", kText},    {"MINIMUM_SCALE", kInteger},
    {"MAXIMUM_SCALE", kInteger},   {"SQL_DATA_TYPE", kInteger},
    {"SQL_DATETIME_SUB", kInteger}, {"NUM_PREC_RADIX", kInteger},
    {"INTERVAL_PRECISION", kInteger},
};

// The standard ODBC privilege results; the driver answers them empty.
constexpr ColumnDefinition kTablePrivilegesColumns[] = {
    {"TABLE_CAT", kText}, {"TABLE_SCHEM", kText}, {"TABLE_NAME", kText},
    {"GRANTOR", kText},   {"GRANTEE", kText},     {"PRIVILEGE", kText},
    {"IS_GRANTABLE", kText},
};

// COLUMN_NAME sits at position 3, which moves GRANTOR and the columns after it one place further
// than in the table privileges.
constexpr ColumnDefinition kColumnPrivilegesColumns[] = {
    {"TABLE_CAT", kText},   {"TABLE_SCHEM", kText}, {"TABLE_NAME", kText},
    {"COLUMN_NAME", kText}, {"GRANTOR", kText},     {"GRANTEE", kText},
    {"PRIVILEGE", kText},   {"IS_GRANTABLE", kText},
};

// This layout has no table name columns, so COLUMN_NAME is at position 1 rather than 3 as in
// kColumnsColumns. A position taken from one list does not carry over to another.
constexpr ColumnDefinition kSpecialColumnsColumns[] = {
    {"SCOPE", kInteger},       {"COLUMN_NAME", kText},
    {"DATA_TYPE", kInteger},   {"TYPE_NAME", kText},
    {"COLUMN_SIZE", kInteger}, {"BUFFER_LENGTH", kInteger},
    {"DECIMAL_DIGITS", kInteger}, {"PSEUDO_COLUMN", kInteger},
};

constexpr ColumnDefinition kStatisticsColumns[] = {
    {"TABLE_CAT", kText},          {"TABLE_SCHEM", kText},
    {"TABLE_NAME", kText},         {"NON_UNIQUE", kInteger},
    {"INDEX_QUALIFIER", kText},    {"INDEX_NAME", kText},
    {"TYPE", kInteger},            {"ORDINAL_POSITION", kInteger},
    {"COLUMN_NAME", kText},        {"ASC_OR_DESC", kText},
    {"CARDINALITY", kInteger},     {"PAGES", kInteger},
    {"FILTER_CONDITION", kText},
};

// Kept apart from the extra columns because ProcedureBaseColumnList serves these three alone,
// while ProcedureResultColumns extends a copy of them.
constexpr ColumnDefinition kProcedureBaseColumns[] = {
    {"PROCEDURE_CAT", kText},
    {"PROCEDURE_SCHEM", kText},
    {"PROCEDURE_NAME", kText},
};

// Appended to the base columns, from position 3 on.
constexpr ColumnDefinition kProcedureResultExtraColumns[] = {
    {"NUM_INPUT_PARAMS", kInteger}, {"NUM_OUTPUT_PARAMS", kInteger},
    {"NUM_RESULT_SETS", kInteger},  {"REMARKS", kText},
    {"PROCEDURE_TYPE", kInteger},
};

// From DATA_TYPE on, the sequence is that of kColumnsColumns, one position later because
// COLUMN_TYPE comes before it: NULLABLE is at 11 here and at 10 there.
constexpr ColumnDefinition kProcedureColumnsColumns[] = {
    {"PROCEDURE_CAT", kText},      {"PROCEDURE_SCHEM", kText},
    {"PROCEDURE_NAME", kText},     {"COLUMN_NAME", kText},
    {"COLUMN_TYPE", kInteger},     {"DATA_TYPE", kInteger},
    {"TYPE_NAME", kText},          {"COLUMN_SIZE", kInteger},
    {"BUFFER_LENGTH", kInteger},   {"DECIMAL_DIGITS", kInteger},
    {"NUM_PREC_RADIX", kInteger},  {"NULLABLE", kInteger},
    {"REMARKS", kText},            {"COLUMN_DEF", kText},
    {"SQL_DATA_TYPE", kInteger},   {"SQL_DATETIME_SUB", kInteger},
    {"CHAR_OCTET_LENGTH", kInteger}, {"ORDINAL_POSITION", kInteger},
    {"IS_NULLABLE", kText},
};

// Adds the definitions to `list` at positions first_position, +1, ...
template <std::size_t N>
void AppendColumns(const ColumnDefinition (&definitions)[N],
                   std::int32_t first_position, ColumnList& list) {
  // Numbering starts from the caller's value and not from the list's size, so a caller extending a
  // list has to pass the first free position.
  std::int32_t position = first_position;
  for (const ColumnDefinition& definition : definitions) {
    list.emplace(std::string(definition.name),
                 ColumnSchema{position++, definition.type, false});
  }
}

// The list is allocated and not freed here. The accessors below hold the pointer in a
// function-local static, so it is built once, even when threads race on the first call, and is
// never destroyed; references to it stay valid through process shutdown.
template <std::size_t N>
const ColumnList* NewColumnList(const ColumnDefinition (&definitions)[N]) {
  auto* list = new ColumnList;
  AppendColumns(definitions, 0, *list);
  return list;
}

}  // namespace

const ColumnList& TablesColumnList() {
  static const ColumnList* const list = NewColumnList(kTablesColumns);
  return *list;
}

const ColumnList& ColumnsColumnList() {
  static const ColumnList* const list = NewColumnList(kColumnsColumns);
  return *list;
}

const ColumnList& PrimaryKeysColumnList() {
  static const ColumnList* const list = NewColumnList(kPrimaryKeysColumns);
  return *list;
}

const ColumnList& ForeignKeysColumnList() {
  static const ColumnList* const list = NewColumnList(kForeignKeysColumns);
  return *list;
}

const ColumnList& SpecialColumnsColumnList() {
  static const ColumnList* const list = NewColumnList(kSpecialColumnsColumns);
  return *list;
}

const ColumnList& StatisticsColumnList() {
  static const ColumnList* const list = NewColumnList(kStatisticsColumns);
  return *list;
}

const ColumnList& ProcedureBaseColumnList() {
  static const ColumnList* const list = NewColumnList(kProcedureBaseColumns);
  return *list;
}

// Returns a new list on each call, which the caller owns and may change; ProceduresColumnList is
// the shared form of the same columns.
ColumnList ProcedureResultColumns() {
  // This has to be a copy: appending through a reference would add the extra columns to the shared
  // base list.
  ColumnList list = ProcedureBaseColumnList();
  // The size is read before anything is added, so it is 3 and the extra columns get positions 3 to
  // 7, with PROCEDURE_TYPE last.
  AppendColumns(kProcedureResultExtraColumns,
                static_cast<std::int32_t>(list.size()), list);
  return list;
}

// Wraps the combined list in a heap copy, since NewColumnList takes a single array and this layout
// comes from two.
const ColumnList& ProceduresColumnList() {
  static const ColumnList* const list =
      new ColumnList(ProcedureResultColumns());
  return *list;
}

const ColumnList& ProcedureColumnsColumnList() {
  static const ColumnList* const list =
      NewColumnList(kProcedureColumnsColumns);
  return *list;
}

const ColumnList& TypeInfoColumnList() {
  static const ColumnList* const list = NewColumnList(kTypeInfoColumns);
  return *list;
}

const ColumnList& TablePrivilegesColumnList() {
  static const ColumnList* const list = NewColumnList(kTablePrivilegesColumns);
  return *list;
}

const ColumnList& ColumnPrivilegesColumnList() {
  static const ColumnList* const list = NewColumnList(kColumnPrivilegesColumns);
  return *list;
}

// The result points into `list` and is null for an unknown name. It must not outlive the list,
// which matters for one returned by value, such as that of ProcedureResultColumns.
const ColumnSchema* FindCatalogColumn(const ColumnList& list,
                                      absl::string_view name) {
  auto it = list.find(name);
  return it == list.end() ? nullptr : &it->second;
}

// The schemas come out in the list's own iteration order, which need not be the order of the
// result's columns, and they do not carry the names used as keys. Use ColumnSchemaInPositionOrder
// where the index in the vector has to match the position.
std::vector<ColumnSchema> ColumnSchemaFromList(const ColumnList& list) {
  std::vector<ColumnSchema> schema;
  schema.reserve(list.size());
  for (const auto& entry : list) schema.push_back(entry.second);
  return schema;
}

std::vector<ColumnSchema> ColumnSchemaInPositionOrder(const ColumnList& list) {
  std::vector<ColumnSchema> schema = ColumnSchemaFromList(list);
  // Positions within one list are distinct, so it does not matter that std::sort may reorder equal
  // elements. For the lists built here, element i then has col_index i.
  std::sort(schema.begin(), schema.end(),
            [](const ColumnSchema& a, const ColumnSchema& b) {
              return a.col_index < b.col_index;
            });
  return schema;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
