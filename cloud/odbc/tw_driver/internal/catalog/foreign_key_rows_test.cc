/*
 * Checks ForeignKeyRowsFromTable and SignedByteLess on tables built in memory, with no driver
 * handle or client involved. Key builds one constraint, OrderItems groups three into a shared
 * sample table, and Summary flattens the returned rows into strings, so that one ordered matcher
 * covers both content and sort order. Cells that Summary leaves out, such as catalogs, schemas and
 * rules, are checked directly by column index.
 */
#include "cloud/odbc/tw_driver/internal/catalog/foreign_key_rows.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// Each pair in `columns` holds the referencing column first and the referenced column second:
// {"order_id", "id"} later shows up as "orders.id>order_id".
tw::ForeignKey Key(std::string name, std::string project, std::string dataset,
                   std::string table,
                   std::vector<std::pair<std::string, std::string>> columns) {
  tw::ForeignKey key;
  key.key_name = std::move(name);
  key.referenced_table.project_id = std::move(project);
  key.referenced_table.dataset_id = std::move(dataset);
  key.referenced_table.table_id = std::move(table);
  for (auto& c : columns) key.column_references.push_back({c.first, c.second});
  return key;
}

// Spelling null as "<null>" keeps it distinct from an empty string, which comes back as "".
std::string Text(const DSValue& cell) {
  return cell.is_null ? "<null>" : std::string(cell.text());
}
std::int64_t Int(const DSValue& cell) {
  // The value -999 survives when the cell is not exactly 8 bytes wide, so a wrong cell type shows
  // up as a mismatch and not as a read past its end.
  std::int64_t value = -999;
  if (cell.size() == sizeof(value)) std::memcpy(&value, cell.data(), 8);
  return value;
}

// "pk_table.pk_column>fk_column seq fk_name pk_name" per row.
std::vector<std::string> Summary(const std::vector<DSRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    // EXPECT_EQ does not stop the function, so the cells below are still indexed after a width
    // mismatch is reported.
    EXPECT_EQ(r.size(), 14u);
    out.push_back(Text(r[2]) + "." + Text(r[3]) + ">" + Text(r[7]) + " " +
                  std::to_string(Int(r[8])) + " " + Text(r[11]) + " " +
                  Text(r[12]));
  }
  return out;
}

// The order of the keys matters to the callers: the unnamed key is third, which is where "fk$3"
// comes from, and "orders" comes before "currencies" so that sorting has to move rows.
tw::Table OrderItems() {
  tw::Table table;
  auto& keys = table.table_constraints.foreign_keys;
  keys.push_back(Key("fk_order", "cat-alpha", "sales", "orders",
                     {{"order_id", "id"}, {"order_rev", "rev"}}));
  keys.push_back(Key("fk_currency", "cat-beta", "ref", "currencies",
                     {{"currency", "code"}}));
  keys.push_back(Key("", "cat-alpha", "sales", "products", {{"sku", "sku"}}));
  return table;
}

TEST(ForeignKeyRowsTest, EveryKeySortedByReferencedTableThenSequence) {
  auto rows = ForeignKeyRowsFromTable(OrderItems(), "cat-alpha", "sales", "",
                                      "order_items");
  EXPECT_THAT(Summary(rows),
              ::testing::ElementsAre(
                  "currencies.code>currency 1 order_items.fk_currency "
                  "currencies.pk$",
                  "orders.id>order_id 1 order_items.fk_order orders.pk$",
                  "orders.rev>order_rev 2 order_items.fk_order orders.pk$",
                  "products.sku>sku 1 order_items.fk$3 products.pk$"));
  // The currencies key refers to another catalog and schema than the ones passed in, so this row
  // tells cells 0 and 1, taken from the key, from cells 4 and 5, taken from the arguments.
  const auto& first = rows[0];
  EXPECT_EQ(Text(first[0]), "cat-beta");
  EXPECT_EQ(Text(first[1]), "ref");
  EXPECT_EQ(Text(first[4]), "cat-alpha");
  EXPECT_EQ(Text(first[5]), "sales");
  EXPECT_EQ(Text(first[6]), "order_items");
  EXPECT_TRUE(first[9].is_null);
  EXPECT_TRUE(first[10].is_null);
  EXPECT_EQ(Int(first[13]), 2);
}

// The unnamed key keeps its place in the table's list when the keys before
// it are filtered out.
TEST(ForeignKeyRowsTest, PrimaryKeyTableFilterKeepsKeyIndex) {
  auto rows = ForeignKeyRowsFromTable(OrderItems(), "cat-alpha", "sales",
                                      "products", "order_items");
  EXPECT_THAT(Summary(rows), ::testing::ElementsAre(
                                 "products.sku>sku 1 order_items.fk$3 "
                                 "products.pk$"));
  // "Orders" differs from "orders" only in case; a match that ignored case would return two rows
  // here.
  EXPECT_TRUE(ForeignKeyRowsFromTable(OrderItems(), "cat-alpha", "sales",
                                      "Orders", "order_items")
                  .empty());
}

TEST(ForeignKeyRowsTest, EmptyIdentifiersStayEmptyText) {
  tw::Table table;
  table.table_constraints.foreign_keys.push_back(
      Key("k", "", "", "t", {{"", ""}}));
  auto rows = ForeignKeyRowsFromTable(table, "p", "d", "", "f");
  ASSERT_EQ(rows.size(), 1u);
  // Both checks are needed, because a null cell and an empty text cell mean different things to
  // the caller.
  EXPECT_FALSE(rows[0][0].is_null);
  EXPECT_EQ(rows[0][0].size(), 0u);
  EXPECT_FALSE(rows[0][3].is_null);
}

TEST(ForeignKeyRowsTest, SignedByteOrderPutsNonAsciiFirst) {
  // The byte 0xc3 is 195 unsigned but -61 as a signed value, so it sorts before 'a', which is 97.
  EXPECT_TRUE(SignedByteLess("\xc3\xa9t", "a"));
  EXPECT_FALSE(SignedByteLess("a", "\xc3\xa9t"));
  EXPECT_TRUE(SignedByteLess("ab", "abc"));
  // Equal strings must compare false, as a sort needs a strict ordering.
  EXPECT_FALSE(SignedByteLess("abc", "abc"));
  tw::Table table;
  auto& keys = table.table_constraints.foreign_keys;
  keys.push_back(Key("a", "p", "d", "zeta", {{"x", "y"}}));
  keys.push_back(Key("b", "p", "d", "\xc3\xa9t\xc3\xa9", {{"x", "y"}}));
  keys.push_back(Key("c", "p", "d", "alpha", {{"x", "y"}}));
  // An unsigned comparison would give alpha, zeta and then the non-ASCII name, so the expected
  // order below holds only for signed bytes.
  auto rows = ForeignKeyRowsFromTable(table, "p", "d", "", "f");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Text(rows[0][2]), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(Text(rows[1][2]), "alpha");
  EXPECT_EQ(Text(rows[2][2]), "zeta");
}

TEST(ForeignKeyRowsTest, NoKeysNoRows) {
  EXPECT_TRUE(ForeignKeyRowsFromTable(tw::Table{}, "p", "d", "", "f").empty());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
