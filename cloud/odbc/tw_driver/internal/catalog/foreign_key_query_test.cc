/*
 * Checks the generated query as a whole, comparing text and parameters for combinations of the two
 * table names. The expected text is the shared template, the fixed filters written out by hand,
 * the filters of the case and the ordering. Separate tests check that values stay out of the text
 * and when the metadata path is chosen.
 */
#include "cloud/odbc/tw_driver/internal/catalog/foreign_key_query.h"

#include <map>
#include <string>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_queries.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// The filters are spelled out instead of reusing the fragment constants, so a change to a constant
// fails the test. The string is allocated once and never destroyed, which avoids trouble with
// destruction order at exit.
const std::string& Base() {
  static const std::string* const base = new std::string(absl::StrCat(
      kForeignKeysQueryTemplate,
      " AND pk_catalog = @catalog_name AND pk_dataset = @schema_name AND "
      "key_column_usage.table_catalog = @catalog_name AND "
      "key_column_usage.table_schema = @schema_name"));
  return *base;
}

// The leading blank is the one the builder puts before the clause.
constexpr char kOrderBy[] =
    " ORDER BY pk_table, pk_column_ordinal_position, pk_column";

// An empty table name stands for one that is not given.
struct QueryCase {
  const char* pk_table;
  const char* fk_table;
  std::string filters;  // between the fixed filters and the ordering
};

class ForeignKeysQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ForeignKeysQueryTest, TemplateFragmentsInOrder) {
  const auto& c = GetParam();
  auto query = BuildForeignKeysQuery("cat-alpha", "sales", c.pk_table,
                                     c.fk_table);
  EXPECT_EQ(query.text, Base() + c.filters + kOrderBy);
  std::map<std::string, std::string> expected = {{"catalog_name", "cat-alpha"},
                                                 {"schema_name", "sales"}};
  // Tests the first character: for "" it is the terminator, so no parameter is expected.
  if (*c.pk_table) expected["pk_table_name"] = c.pk_table;
  if (*c.fk_table) expected["fk_table_name"] = c.fk_table;
  EXPECT_EQ(query.parameters, expected);
}

// The last two cases mix "=" and LIKE, showing that each table name picks its operator on its own.
INSTANTIATE_TEST_SUITE_P(
    Tables, ForeignKeysQueryTest,
    ::testing::Values(
        QueryCase{"orders", "", " AND pk_references.pk_table = @pk_table_name"},
        QueryCase{"ord%", "", " AND pk_references.pk_table LIKE @pk_table_name"},
        // "_" alone is a literal name, compared with "=".
        QueryCase{"order_items", "",
                  " AND pk_references.pk_table = @pk_table_name"},
        QueryCase{"", "order%",
                  " AND key_column_usage.table_name LIKE @fk_table_name"},
        QueryCase{"orders", "order%",
                  " AND pk_references.pk_table = @pk_table_name AND "
                  "key_column_usage.table_name LIKE @fk_table_name"},
        QueryCase{"%", "order_items",
                  " AND pk_references.pk_table LIKE @pk_table_name AND "
                  "key_column_usage.table_name = @fk_table_name"}));

TEST(ForeignKeysQueryValuesTest, ValuesNeverEnterTheText) {
  auto query = BuildForeignKeysQuery("p'; DROP", "d' OR '1", "t' --", "%x'");
  // Compares the position of the first quote with that in the base text, so a quote from a value
  // placed earlier, or into a text without quotes, would show.
  EXPECT_EQ(query.text.find('\''), Base().find('\''));
  EXPECT_EQ(query.text.find("DROP"), std::string::npos);
  EXPECT_THAT(query.parameters,
              UnorderedElementsAre(Pair("catalog_name", "p'; DROP"),
                                   Pair("schema_name", "d' OR '1"),
                                   Pair("pk_table_name", "t' --"),
                                   Pair("fk_table_name", "%x'")));
}

// The refused cases are a missing foreign-key table, a pattern as foreign-key table, and a pattern
// as primary-key table.
TEST(ForeignKeyPathTest, MetadataOnlyForOneNamedForeignKeyTable) {
  EXPECT_TRUE(UsesForeignKeyTableMetadata("", "order_items"));
  EXPECT_TRUE(UsesForeignKeyTableMetadata("orders", "order_items"));
  EXPECT_FALSE(UsesForeignKeyTableMetadata("orders", ""));
  EXPECT_FALSE(UsesForeignKeyTableMetadata("", "order%"));
  EXPECT_FALSE(UsesForeignKeyTableMetadata("ord%", "order_items"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
