/*
 * Checks the foreign-key query purely as text; no query is run. The first tests fix the sizes,
 * blanks and parameter marks that let the pieces be joined by plain concatenation, and one joins
 * them to check the seams. The last test cuts the column names out of the outer SELECT and ties
 * them, index by index, to the `SQLForeignKeys` layout.
 */
#include "cloud/odbc/tw_driver/internal/constants/catalog_queries.h"

#include <string>
#include <vector>

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_split.h"
#include "absl/strings/strip.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "re2/re2.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;

// Moves on by one character after a match, so overlapping matches count: three blanks in a row
// hold the two-blank needle twice.
std::size_t CountOf(absl::string_view text, absl::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != absl::string_view::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

TEST(CatalogQueriesTest, TemplateShape) {
  // The template is joined from many adjacent literals, so a blank lost where two of them meet
  // changes this size.
  EXPECT_EQ(kForeignKeysQueryTemplate.size(), 2037u);
  EXPECT_TRUE(absl::EndsWith(kForeignKeysQueryTemplate, "CONSTRAINT "));
  EXPECT_EQ(kForeignKeysQueryTemplate.find('\n'), absl::string_view::npos);
  // The one doubled blank of the template is after its first ON.
  EXPECT_EQ(CountOf(kForeignKeysQueryTemplate, "  "), 1u);
  EXPECT_TRUE(absl::StrContains(kForeignKeysQueryTemplate,
                                "table_constraints ON  table_constraints"));
  EXPECT_EQ(kForeignKeysOrderByClause.size(), 56u);
}

// The template and the closing clause carry no parameters; only the filter
// fragments do, one each, at their end.
TEST(CatalogQueriesTest, PlaceholdersOnlyAtFragmentEnds) {
  EXPECT_EQ(CountOf(kForeignKeysQueryTemplate, "@"), 0u);
  EXPECT_EQ(CountOf(kForeignKeysOrderByClause, "@"), 0u);
  for (absl::string_view fragment :
       {kPkCatalogFilter, kPkDatasetFilter, kFkCatalogFilter,
        kFkDatasetFilter, kPkTableFilter, kFkTableFilter,
        kPkTableEqualsFilter, kFkTableEqualsFilter}) {
    // The leading blank separates a fragment from a parameter name written just before it, as in
    // "@catalog_name AND pk_dataset = @".
    EXPECT_TRUE(absl::StartsWith(fragment, " AND ")) << fragment;
    EXPECT_TRUE(absl::EndsWith(fragment, "@")) << fragment;
    // Together with the ending check, a count of one means the only mark is the last character,
    // ready for the parameter name.
    EXPECT_EQ(CountOf(fragment, "@"), 1u) << fragment;
  }
  for (absl::string_view name :
       {kCatalogNameParameter, kSchemaNameParameter, kPkTableNameParameter,
        kFkTableNameParameter}) {
    EXPECT_TRUE(RE2::FullMatch(std::string(name), "[a-z_]+")) << name;
  }
}

TEST(CatalogQueriesTest, AppendedFilterLeavesTwoBlanks) {
  // Neither the parameter name nor the closing clause brings a blank, so one is added between
  // them; otherwise the text would run together as "@pk_table_nameORDER".
  const std::string query =
      absl::StrCat(kForeignKeysQueryTemplate, kPkTableFilter,
                   kPkTableNameParameter, " ", kForeignKeysOrderByClause);
  EXPECT_TRUE(absl::StrContains(
      query,
      "POSITION_IN_UNIQUE_CONSTRAINT  AND pk_references.pk_table LIKE "
      "@pk_table_name ORDER BY pk_table"));
}

// The outer SELECT's columns line up, position by position, with the
// SQLForeignKeys result columns.
TEST(CatalogQueriesTest, SelectedColumnsMatchForeignKeyLayout) {
  absl::string_view text = kForeignKeysQueryTemplate;
  // Searches from the end because the two WITH subqueries have SELECTs of their own; the ")"
  // closes the second one. The 9 below is the length of this marker.
  std::size_t select = text.rfind(") SELECT ");
  ASSERT_NE(select, absl::string_view::npos);
  text.remove_prefix(select + 9);
  // With the subqueries cut off, the first FROM left is the outer one.
  std::size_t from = text.find(" FROM ");
  ASSERT_NE(from, absl::string_view::npos);
  text = text.substr(0, from);

  std::vector<std::string> aliases;
  // Splitting on ", " works because no selected item contains a comma itself.
  for (absl::string_view item : absl::StrSplit(text, ", ")) {
    std::size_t as = item.rfind(" as ");
    // The CAST items use upper case. Taking the last match matters: "CAST(NULL AS INT64) AS
    // update_rule" has two, and only the second introduces the alias.
    if (as == absl::string_view::npos) as = item.rfind(" AS ");
    if (as != absl::string_view::npos) {
      aliases.emplace_back(item.substr(as + 4));
    } else {
      // An item without an alias is named by the part after its last dot: "pk_references.pk_name"
      // gives "pk_name".
      aliases.emplace_back(item.substr(item.rfind('.') + 1));
    }
  }
  EXPECT_THAT(aliases,
              ElementsAre("pk_catalog", "pk_dataset", "pk_table", "pk_column",
                          "fk_catalog", "fk_dataset", "fk_table", "fk_column",
                          "fk_column_ordinal_position", "update_rule",
                          "delete_rule", "fk_name", "pk_name",
                          "deferrability"));
  // Position i of the query feeds result column i.
  const std::vector<std::string> result_columns = {
      "PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME",
      "FKTABLE_CAT", "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME",
      "KEY_SEQ",     "UPDATE_RULE",   "DELETE_RULE",  "FK_NAME",
      "PK_NAME",     "DEFERRABILITY"};
  // Both sides must have the same number of columns, or the loop below could pass while one side
  // had an unmatched column at its end.
  ASSERT_EQ(aliases.size(), ForeignKeysColumnList().size());
  for (std::size_t i = 0; i < result_columns.size(); ++i) {
    const ColumnSchema* column =
        FindCatalogColumn(ForeignKeysColumnList(), result_columns[i]);
    ASSERT_NE(column, nullptr) << result_columns[i];
    EXPECT_EQ(column->col_index, static_cast<int>(i)) << result_columns[i];
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
