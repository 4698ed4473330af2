/*
 * Checks the type table's order and grouping, the cells and schema of result rows, the conversion
 * of C strings, and the choice of a row for a column. Rows are taken from the real table through
 * `FindTypeInfoGroup`, so these tests pin its contents as well as the conversion code. Integer
 * cells are decoded by `IntegerCell`, which also checks their width.
 */
#include "cloud/odbc/tw_driver/internal/results/type_info_rows.h"

#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

std::int64_t IntegerCell(const DSValue& cell) {
  std::int64_t value = 0;
  EXPECT_EQ(cell.size(), sizeof value);
  // Copies only when the size matches, so a short cell is not read past its end. A cell of the
  // wrong size has already failed the expectation above and yields 0.
  if (cell.size() == sizeof value) std::memcpy(&value, cell.data(), 8);
  return value;
}

// Every row of the table in the order SQL_ALL_TYPES returns them.
std::vector<std::string> AllTypesOrder() {
  // Walks the groups and then the rows inside each one, so the result shows both levels of
  // ordering.
  std::vector<std::string> names;
  for (const auto& group : TypeInfoTable()) {
    for (const auto& row : group.second) names.emplace_back(row.first);
  }
  return names;
}

// The expected order follows the numeric SQL types, from SQL_BIT (-7) to SQL_TYPE_TIMESTAMP (93),
// and is alphabetical inside a group: BIGNUMERIC comes before NUMERIC. The group sizes below add
// up to the same 17 rows.
TEST(TypeInfoRowsTest, AllTypesOrderAndGroups) {
  EXPECT_EQ(AllTypesOrder(),
            (std::vector<std::string>{
                "BOOL", "INT64", "BYTES", "BIGNUMERIC", "NUMERIC", "FLOAT64",
                "ARRAY", "GEOGRAPHY", "INTERVAL", "JSON", "RANGE", "STRING",
                "STRUCT", "DATE", "TIME", "DATETIME", "TIMESTAMP"}));
  struct Group {
    SQLSMALLINT sql_type;
    std::size_t rows;
  } const groups[] = {{SQL_BIT, 1},    {SQL_BIGINT, 1},  {SQL_VARBINARY, 1},
                      {SQL_NUMERIC, 2}, {SQL_DOUBLE, 1}, {SQL_VARCHAR, 7},
                      {SQL_TYPE_DATE, 1}, {SQL_TYPE_TIME, 1},
                      {SQL_TYPE_TIMESTAMP, 2}};
  for (const Group& g : groups) {
    const TypeInfoGroup* group = FindTypeInfoGroup(g.sql_type);
    ASSERT_NE(group, nullptr) << g.sql_type;
    EXPECT_EQ(group->size(), g.rows) << g.sql_type;
  }
  // These codes have no group of their own. SQL_TIMESTAMP is the older ODBC 2 code and differs
  // from SQL_TYPE_TIMESTAMP, which does have one.
  for (SQLSMALLINT absent : {SQL_CHAR, SQL_WVARCHAR, SQL_INTEGER,
                             SQL_TIMESTAMP}) {
    EXPECT_EQ(FindTypeInfoGroup(absent), nullptr) << absent;
  }
}

TEST(TypeInfoRowsTest, RowCellsAndTheirSchema) {
  // Starts with one unrelated column to show that the call appends. Column i of the result is
  // therefore at i + 1, and the total is 1 + 19 = 20.
  std::vector<ColumnSchema> schema = {{0, DSType::kBool, false}};
  TypeInfoResultSchema(schema);
  ASSERT_EQ(schema.size(), 20u);  // appended after what was there
  for (int i = 0; i < 19; ++i) {
    const ColumnSchema& column = schema[i + 1];
    EXPECT_EQ(column.col_index, i);
    const bool text = i == 0 || i == 3 || i == 4 || i == 5 || i == 12;
    EXPECT_EQ(column.ds_type, text ? DSType::kString : DSType::kInt64) << i;
    EXPECT_FALSE(column.is_repeated);
  }

  const TypeInfoGroup& integers = *FindTypeInfoGroup(SQL_BIGINT);
  const DSRow int64 = TypeInfoToDSRow(integers.at("INT64"));
  // Must hold before the cells are indexed below.
  ASSERT_EQ(int64.size(), 19u);
  EXPECT_EQ(int64[0], DSValue::FromText("INT64"));
  EXPECT_EQ(IntegerCell(int64[1]), SQL_BIGINT);
  EXPECT_EQ(IntegerCell(int64[2]), 19);
  // Absent literal texts and creation parameters are NULL cells.
  for (int i : {3, 4, 5}) EXPECT_TRUE(int64[i].is_null) << i;
  EXPECT_EQ(int64[12], DSValue::FromText("INT64"));
  // Cell 17 is `num_prec_radix`; 10 means that the column size of 19 counts decimal digits.
  EXPECT_EQ(IntegerCell(int64[17]), 10);

  const DSRow numeric =
      TypeInfoToDSRow(FindTypeInfoGroup(SQL_NUMERIC)->at("NUMERIC"));
  EXPECT_EQ(numeric[3], DSValue::FromText("'"));
  EXPECT_EQ(numeric[5], DSValue::FromText("PRECISION,SCALE"));
  EXPECT_EQ(IntegerCell(numeric[13]), 9);

  const DSRow boolean = TypeInfoToDSRow(FindTypeInfoGroup(SQL_BIT)->at("BOOL"));
  EXPECT_EQ(IntegerCell(boolean[1]), -7);  // sign-extended into 8 bytes
}

TEST(TypeInfoRowsTest, CStringToDSValueCopiesWithoutTerminator) {
  // Starts as NULL, so the call also has to clear that mark.
  DSValue cell = DSValue::Null();
  CStringToDSValue("abc", cell);
  EXPECT_EQ(cell, DSValue::FromText("abc"));
  // Reuses the cell that holds "abc", so bytes left from the first call would make the comparison
  // fail.
  CStringToDSValue("", cell);
  EXPECT_EQ(cell, DSValue());
}

// The first case shows that a repeated column wins over its element type. The last has a known
// name under an SQL type with no group, so it falls back to "STRING". DATETIME and BIGNUMERIC
// share their SQL types with other rows and must be found by name.
TEST(TypeInfoRowsTest, FindColumnTypeInfoAliasesAndFallback) {
  struct Case {
    SQLSMALLINT sql_type;
    const char* name;
    bool repeated;
    const char* expected;
  } const cases[] = {
      {SQL_BIGINT, "INT64", true, "ARRAY"},
      {SQL_BIGINT, "INTEGER", false, "INT64"},
      {SQL_BIT, "BOOLEAN", false, "BOOL"},
      {SQL_DOUBLE, "FLOAT", false, "FLOAT64"},
      {SQL_VARCHAR, "RECORD", false, "STRUCT"},
      {SQL_VARCHAR, "STRUCT", false, "STRUCT"},
      {SQL_TYPE_TIMESTAMP, "DATETIME", false, "DATETIME"},
      {SQL_NUMERIC, "BIGNUMERIC", false, "BIGNUMERIC"},
      {SQL_NUMERIC, "DECIMAL", false, "NUMERIC"},  // the alias of NUMERIC
      {SQL_CHAR, "INT64", false, "STRING"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindColumnTypeInfo(c.sql_type, c.name, c.repeated).type_name,
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
