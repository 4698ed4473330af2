/*
 * Pins the catalog layouts in two ways: loops check general rules over tables of list functions,
 * and literal expectations fix the order and types of named columns. `NamesByPosition` bridges the
 * two orders involved, turning a map sorted by name into a vector indexed by `col_index`. The
 * remaining tests cover the two schema builders, exact-name lookup, the columns shared by the
 * procedure results and the table types. The tests only read the shared lists, so they do not
 * depend on the order they run in.
 */
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Holds the list function rather than its result, so setting up `kLayouts` builds no list; the
// list is fetched inside the test, under its trace label.
struct Layout {
  const char* name;
  const ColumnList& (*list)();
  // Written by hand, not derived from the list: a layout that lost its last column would still
  // have gapless positions, and only this number would catch it.
  std::size_t column_count;
};

const Layout kLayouts[] = {
    {"Tables", TablesColumnList, 5},
    {"Columns", ColumnsColumnList, 18},
    {"PrimaryKeys", PrimaryKeysColumnList, 6},
    {"ForeignKeys", ForeignKeysColumnList, 14},
    {"SpecialColumns", SpecialColumnsColumnList, 8},
    {"Statistics", StatisticsColumnList, 13},
    {"Procedures", ProceduresColumnList, 8},
    {"ProcedureColumns", ProcedureColumnsColumnList, 19},
    {"TypeInfo", TypeInfoColumnList, 19},
};

// Names in position order, failing on a missing or duplicated position.
std::vector<std::string> NamesByPosition(const ColumnList& list) {
  // One slot per entry, with an empty string meaning "not filled yet". Since slots and entries are
  // equal in number, a duplicate position always leaves a hole: positions 0, 1, 1 fill two of
  // three slots and leave slot 2 empty.
  std::vector<std::string> names(list.size());
  for (const auto& [name, schema] : list) {
    EXPECT_GE(schema.col_index, 0) << name;
    EXPECT_LT(schema.col_index, static_cast<int>(list.size())) << name;
    // The expectations above record a failure but do not stop the function, so a bad position must
    // be skipped here before it is used as an index into `names`.
    if (schema.col_index < 0 ||
        schema.col_index >= static_cast<int>(list.size())) {
      continue;
    }
    EXPECT_TRUE(names[schema.col_index].empty())
        << "position " << schema.col_index << " used twice";
    names[schema.col_index] = name;
  }
  return names;
}

TEST(CatalogColumnsTest, PositionsAreContiguousAndCellsAreTextOrInteger) {
  for (const Layout& layout : kLayouts) {
    // Also labels failures raised inside `NamesByPosition`, which knows the column name but not
    // the layout it came from.
    SCOPED_TRACE(layout.name);
    const ColumnList& list = layout.list();
    // A wrong count ends the whole test, so the layouts after this one in the table are not
    // checked in that run.
    ASSERT_EQ(list.size(), layout.column_count);
    // An empty name is a position that no column claimed, which is how a gap shows up.
    for (const std::string& name : NamesByPosition(list)) {
      EXPECT_FALSE(name.empty());
    }
    for (const auto& [name, schema] : list) {
      EXPECT_FALSE(schema.is_repeated) << name;
      EXPECT_TRUE(schema.ds_type == DSType::kString ||
                  schema.ds_type == DSType::kInt64)
          << name;
    }
  }
}

TEST(CatalogColumnsTest, ColumnOrderFollowsOdbc) {
  // `ElementsAre` compares length and order together, so an entry's place here is its required
  // `col_index`: "REMARKS" is fifth and must have position 4.
  EXPECT_THAT(NamesByPosition(TablesColumnList()),
              ElementsAre("TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME",
                          "TABLE_TYPE", "REMARKS"));
  EXPECT_THAT(NamesByPosition(ForeignKeysColumnList()),
              ElementsAre("PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME",
                          "PKCOLUMN_NAME", "FKTABLE_CAT", "FKTABLE_SCHEM",
                          "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ",
                          "UPDATE_RULE", "DELETE_RULE", "FK_NAME", "PK_NAME",
                          "DEFERRABILITY"));
  // The first three names come from the base list; the other five are those that
  // `ProcedureResultColumns` adds at positions 3 to 7.
  EXPECT_THAT(NamesByPosition(ProceduresColumnList()),
              ElementsAre("PROCEDURE_CAT", "PROCEDURE_SCHEM",
                          "PROCEDURE_NAME", "NUM_INPUT_PARAMS",
                          "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS", "REMARKS",
                          "PROCEDURE_TYPE"));
  EXPECT_THAT(NamesByPosition(SpecialColumnsColumnList()),
              ElementsAre("SCOPE", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                          "COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS",
                          "PSEUDO_COLUMN"));
}

// Result schemas built by walking a list come out in byte order of the
// names, not in position order.
TEST(CatalogColumnsTest, WalkIsInByteOrderOfNames) {
  std::vector<std::string> walked;
  // Byte order puts "REMARKS" first although its position is 4, and "TABLE_NAME" before
  // "TABLE_SCHEM" although their positions are 2 and 1.
  for (const auto& entry : TablesColumnList()) walked.push_back(entry.first);
  EXPECT_THAT(walked, ElementsAre("REMARKS", "TABLE_CAT", "TABLE_NAME",
                                  "TABLE_SCHEM", "TABLE_TYPE"));
}

TEST(CatalogColumnsTest, SchemaFromListKeepsKeyOrderAndPositions) {
  std::vector<std::int32_t> positions;
  for (const auto& column : ColumnSchemaFromList(TablesColumnList())) {
    positions.push_back(column.col_index);
  }
  // The key order REMARKS, TABLE_CAT, TABLE_NAME, TABLE_SCHEM, TABLE_TYPE, read as positions. A
  // caller that took the index in this vector for the column position would mix up columns.
  EXPECT_THAT(positions, ElementsAre(4, 0, 2, 1, 3));
  // The vector is reused; without this the second check would see ten entries.
  positions.clear();
  for (const auto& column : ColumnSchemaInPositionOrder(TablesColumnList())) {
    positions.push_back(column.col_index);
  }
  EXPECT_THAT(positions, ElementsAre(0, 1, 2, 3, 4));
}

// A lookup does not fold case or trim blanks, and an empty name finds nothing, so callers must
// pass the name exactly as the layout spells it.
TEST(CatalogColumnsTest, LookupIsExact) {
  struct Case {
    const char* name;
    bool found;
    // In the cases with `found` false, the position and type are fillers that are never compared.
    int position;
    DSType type;
  } const cases[] = {
      {"DATA_TYPE", true, 4, DSType::kInt64},
      {"IS_NULLABLE", true, 17, DSType::kString},
      {"data_type", false, 0, DSType::kString},
      {"DATA_TYPE ", false, 0, DSType::kString},
      {"", false, 0, DSType::kString},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColumnSchema* schema = FindCatalogColumn(ColumnsColumnList(), c.name);
    // Checks both directions, a missing column and an unexpected match. Past this line a null
    // `schema` can only belong to a case that expects none.
    ASSERT_EQ(schema != nullptr, c.found);
    if (schema == nullptr) continue;
    EXPECT_EQ(schema->col_index, c.position);
    EXPECT_EQ(schema->ds_type, c.type);
  }
}

TEST(CatalogColumnsTest, ProcedureListsShareTheBaseColumns) {
  const ColumnList& base = ProcedureBaseColumnList();
  // Guards the loops below, which would pass without checking anything if the base list were
  // empty.
  ASSERT_EQ(base.size(), 3u);
  for (const ColumnList* list :
       {&ProceduresColumnList(), &ProcedureColumnsColumnList()}) {
    for (const auto& [name, schema] : base) {
      const ColumnSchema* found = FindCatalogColumn(*list, name);
      ASSERT_NE(found, nullptr) << name;
      // Compares position, type and the repeated flag, so the shared columns must sit at positions
      // 0 to 2 in both procedure lists, not merely exist there.
      EXPECT_EQ(*found, schema) << name;
    }
  }
  // The builder copies the base list and leaves it unchanged.
  EXPECT_EQ(ProcedureResultColumns(), ProceduresColumnList());
  // `base` refers to the shared list itself, so a builder that inserted its five columns there
  // instead of into a copy would show up here as a size of 8.
  EXPECT_EQ(base.size(), 3u);
}

// Every layout, position by position, with the DSType number of its cells
// (12 text, 4 integer).
TEST(CatalogColumnsTest, EveryLayoutColumnByColumn) {
  using Columns = std::vector<std::pair<std::string, int>>;
  // The index within each inner vector is the expected position. Types are plain numbers, so
  // renumbering a `DSType` enumerator fails here even when its name stays the same.
  const std::vector<std::pair<const ColumnList& (*)(), Columns>> cases = {
      {TablesColumnList,
       {{"TABLE_CAT", 12}, {"TABLE_SCHEM", 12}, {"TABLE_NAME", 12},
        {"TABLE_TYPE", 12}, {"REMARKS", 12}}},
      {ColumnsColumnList,
       {{"TABLE_CAT", 12}, {"TABLE_SCHEM", 12}, {"TABLE_NAME", 12},
        {"COLUMN_NAME", 12}, {"DATA_TYPE", 4}, {"TYPE_NAME", 12},
        {"COLUMN_SIZE", 4}, {"BUFFER_LENGTH", 4}, {"DECIMAL_DIGITS", 4},
        {"NUM_PREC_RADIX", 4}, {"NULLABLE", 4}, {"REMARKS", 12},
        {"COLUMN_DEF", 12}, {"SQL_DATA_TYPE", 4}, {"SQL_DATETIME_SUB", 4},
        {"CHAR_OCTET_LENGTH", 4}, {"ORDINAL_POSITION", 4},
        {"IS_NULLABLE", 12}}},
      {PrimaryKeysColumnList,
       {{"TABLE_CAT", 12}, {"TABLE_SCHEM", 12}, {"TABLE_NAME", 12},
        {"COLUMN_NAME", 12}, {"KEY_SEQ", 4}, {"PK_NAME", 12}}},
      {ForeignKeysColumnList,
       {{"PKTABLE_CAT", 12}, {"PKTABLE_SCHEM", 12}, {"PKTABLE_NAME", 12},
        {"PKCOLUMN_NAME", 12}, {"FKTABLE_CAT", 12}, {"FKTABLE_SCHEM", 12},
        {"FKTABLE_NAME", 12}, {"FKCOLUMN_NAME", 12}, {"KEY_SEQ", 4},
        {"UPDATE_RULE", 4}, {"DELETE_RULE", 4}, {"FK_NAME", 12},
        {"PK_NAME", 12}, {"DEFERRABILITY", 4}}},
      {SpecialColumnsColumnList,
       {{"SCOPE", 4}, {"COLUMN_NAME", 12}, {"DATA_TYPE", 4},
        {"TYPE_NAME", 12}, {"COLUMN_SIZE", 4}, {"BUFFER_LENGTH", 4},
        {"DECIMAL_DIGITS", 4}, {"PSEUDO_COLUMN", 4}}},
      {StatisticsColumnList,
       {{"TABLE_CAT", 12}, {"TABLE_SCHEM", 12}, {"TABLE_NAME", 12},
        {"NON_UNIQUE", 4}, {"INDEX_QUALIFIER", 12}, {"INDEX_NAME", 12},
        {"TYPE", 4}, {"ORDINAL_POSITION", 4}, {"COLUMN_NAME", 12},
        {"ASC_OR_DESC", 12}, {"CARDINALITY", 4}, {"PAGES", 4},
        {"FILTER_CONDITION", 12}}},
      {ProceduresColumnList,
       {{"PROCEDURE_CAT", 12}, {"PROCEDURE_SCHEM", 12},
        {"PROCEDURE_NAME", 12}, {"NUM_INPUT_PARAMS", 4},
        {"NUM_OUTPUT_PARAMS", 4}, {"NUM_RESULT_SETS", 4}, {"REMARKS", 12},
        {"PROCEDURE_TYPE", 4}}},
      {ProcedureColumnsColumnList,
       {{"PROCEDURE_CAT", 12}, {"PROCEDURE_SCHEM", 12},
        {"PROCEDURE_NAME", 12}, {"COLUMN_NAME", 12}, {"COLUMN_TYPE", 4},
        {"DATA_TYPE", 4}, {"TYPE_NAME", 12}, {"COLUMN_SIZE", 4},
        {"BUFFER_LENGTH", 4}, {"DECIMAL_DIGITS", 4}, {"NUM_PREC_RADIX", 4},
        {"NULLABLE", 4}, {"REMARKS", 12}, {"COLUMN_DEF", 12},
        {"SQL_DATA_TYPE", 4}, {"SQL_DATETIME_SUB", 4},
        {"CHAR_OCTET_LENGTH", 4}, {"ORDINAL_POSITION", 4},
        {"IS_NULLABLE", 12}}},
      {TypeInfoColumnList,
       {{"TYPE_NAME", 12}, {"DATA_TYPE", 4}, {"COLUMN_SIZE", 4},
        {"LITERAL_PREFIX", 12}, {"LITERAL_SUFFIX", 12},
        {"CREATE_PARAMS", 12}, {"NULLABLE", 4}, {"CASE_SENSITIVE", 4},
        {"SEARCHABLE", 4}, {"UNSIGNED_ATTRIBUTE", 4},
        {"FIXED_PREC_SCALE", 4}, {"AUTO_UNIQUE_VALUE", 4},
        {"LOCAL_TYPE_NAME", 12}, {"MINIMUM_SCALE", 4}, {"MAXIMUM_SCALE", 4},
        {"SQL_DATA_TYPE", 4}, {"SQL_DATETIME_SUB", 4},
        {"NUM_PREC_RADIX", 4}, {"INTERVAL_PRECISION", 4}}},
  };
  for (const auto& [list_of, expected] : cases) {
    const ColumnList& list = list_of();
    // Several layouts start with the same column, so the size is added to tell them apart:
    // "TABLE_CAT/5" is the tables layout and "TABLE_CAT/18" the columns layout.
    SCOPED_TRACE(expected.front().first + "/" + std::to_string(list.size()));
    // With equal sizes, finding each expected name below also proves that the list holds no extra
    // column.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t position = 0; position < expected.size(); ++position) {
      const auto& [name, type] = expected[position];
      const ColumnSchema* column = FindCatalogColumn(list, name);
      ASSERT_NE(column, nullptr) << name;
      // The lookup goes by name and the position is compared separately, so two swapped columns
      // are reported as two wrong positions rather than as missing names.
      EXPECT_EQ(column->col_index, static_cast<int>(position)) << name;
      EXPECT_EQ(static_cast<int>(column->ds_type), type) << name;
    }
  }
}

// The comparison includes the order, so reordering the types fails as well as adding or dropping
// one.
TEST(CatalogColumnsTest, TableTypes) {
  EXPECT_THAT(kTableTypes, ElementsAreArray({"TABLE", "VIEW", "EXTERNAL",
                                             "MATERIALIZED VIEW",
                                             "SNAPSHOT"}));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
