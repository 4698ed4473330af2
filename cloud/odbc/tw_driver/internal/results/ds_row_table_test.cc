#include "cloud/odbc/tw_driver/internal/results/ds_row_table.h"

#include <cstdint>
#include <cstring>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(DSRowTableTest, RowsKeepTheirCellsFormsAndFlags) {
  DSRowTable rows;
  rows.push_back({DSValue::FromText("a"), DSValue::Null(),
                  DSValue::FromObject(std::int64_t{-7})});
  rows.push_back({DSValue::FromText(""), DSValue::FromText("bc")});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 3u);
  EXPECT_EQ(rows[1].size(), 2u);
  EXPECT_EQ(rows[0][0].text(), "a");
  // A NULL cell keeps its one zero byte.
  EXPECT_TRUE(rows[0][1].is_null);
  EXPECT_EQ(rows[0][1].size(), 1u);
  std::int64_t value = 0;
  ASSERT_EQ(rows[0][2].size(), sizeof(value));
  std::memcpy(&value, rows[0][2].data(), sizeof(value));
  EXPECT_EQ(value, -7);
  // An empty text is a cell of no bytes, not NULL, and its text has data.
  EXPECT_FALSE(rows[1][0].is_null);
  EXPECT_EQ(rows[1][0].size(), 0u);
  EXPECT_NE(rows[1][0].text().data(), nullptr);
  const DSRow copy = rows[0];
  EXPECT_EQ(copy, (DSRow{DSValue::FromText("a"), DSValue::Null(),
                         DSValue::FromObject(std::int64_t{-7})}));
  EXPECT_THROW(rows.at(2), std::out_of_range);
  EXPECT_THROW(rows[1].at(2), std::out_of_range);
}

TEST(DSRowTableTest, TruncateResizeAppendAndClear) {
  DSRowTable rows;
  for (const char* text : {"one", "two", "three"}) {
    rows.push_back({DSValue::FromText(text)});
  }
  DSRowTable more = rows;
  rows.Truncate(5);
  EXPECT_EQ(rows.size(), 3u);
  rows.Truncate(1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].text(), "one");
  ASSERT_TRUE(rows.Append(more));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][0].text(), "three");
  rows.resize(6);
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_TRUE(rows[5].empty());
  std::size_t seen = 0;
  for (const auto& row : rows) seen += row.size();
  EXPECT_EQ(seen, 4u);
  rows.clear();
  EXPECT_TRUE(rows.empty());
}

// An Append that would pass the table's byte limit appends nothing and says
// so; one that reaches the limit exactly is made.
TEST(DSRowTableTest, AppendPastTheByteLimitIsRefusedWhole) {
  DSRowTable rows;
  rows.push_back({DSValue::FromText("abcd"), DSValue::FromText("ef")});
  DSRowTable more;
  more.push_back({DSValue::FromText("ghij")});
  more.push_back({DSValue::FromText("k")});
  const std::size_t together =
      rows.table().byte_count() + more.table().byte_count();
  struct Case {
    std::size_t limit;
    bool appended;
  };
  for (const Case& c : {Case{together - 1, false}, Case{together, true},
                        Case{0, false}}) {
    SCOPED_TRACE(c.limit);
    DSRowTable table = rows;
    EXPECT_EQ(table.Append(more, c.limit), c.appended);
    ASSERT_EQ(table.size(), c.appended ? 3u : 1u);
    EXPECT_EQ(table.table().byte_count(), c.appended ? together : 6u);
    EXPECT_EQ(table[0][1].text(), "ef");
    if (c.appended) {
      EXPECT_EQ(table[2][0].text(), "k");
    }
  }
  // The limit is never above what a row table can address.
  DSRowTable table = rows;
  EXPECT_TRUE(table.Append(more, static_cast<std::size_t>(-1)));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
