/*
 * Runs InformationSchemaPath over a table of good and bad names, always with the ROUTINES view,
 * and compares either the path or the error message. A separate test calls CheckCatalogName
 * directly.
 */
#include "cloud/odbc/tw_driver/internal/catalog/information_schema_path.h"

#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

struct PathCase {
  std::string catalog;
  std::string dataset;
  std::string expected;  // the path, or the failure message
};

class InformationSchemaPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(InformationSchemaPathTest, BuildsOrRefuses) {
  const auto& c = GetParam();
  auto path = InformationSchemaPath(c.catalog, c.dataset, "ROUTINES");
  // The outcome picks what `expected` is compared with; a name wrongly accepted or refused still
  // fails, because a path never equals a message.
  if (path.ok()) {
    EXPECT_EQ(*path, c.expected);
  } else {
    EXPECT_EQ(path.record()->sql_state, "HY000");
    EXPECT_EQ(path.record()->message, c.expected);
  }
}

// The two alphabets differ: "_" is refused in a catalog but accepted in a dataset, while "-" and
// "." are the reverse. An empty dataset leaves the message ending right after the colon and space.
INSTANTIATE_TEST_SUITE_P(
    Names, InformationSchemaPathTest,
    ::testing::Values(
        PathCase{"cat-alpha", "sales",
                 "`cat-alpha.sales.INFORMATION_SCHEMA.ROUTINES`"},
        PathCase{"example.com:corp", "sales_eu",
                 "`example.com:corp.sales_eu.INFORMATION_SCHEMA.ROUTINES`"},
        PathCase{"cat-alpha", "Sales_2024",
                 "`cat-alpha.Sales_2024.INFORMATION_SCHEMA.ROUTINES`"},
        // Anything that could close the quotes or add text is refused.
        PathCase{"cat`alpha", "sales", "Invalid catalog name"},
        PathCase{"cat alpha", "sales", "Invalid catalog name"},
        PathCase{"cat_alpha", "sales", "Invalid catalog name"},
        PathCase{"", "sales", "Invalid catalog name"},
        PathCase{"caté", "sales", "Invalid catalog name"},
        PathCase{"cat-alpha", "sa`les", "Invalid dataset name: sa`les"},
        PathCase{"cat-alpha", "sales.x", "Invalid dataset name: sales.x"},
        PathCase{"cat-alpha", "sales-eu", "Invalid dataset name: sales-eu"},
        PathCase{"cat-alpha", "", "Invalid dataset name: "}));

TEST(CheckCatalogNameTest, AcceptsProjectIdsOnly) {
  // Holds a letter, a digit and all three permitted punctuation marks, so dropping one of them
  // from the allowed set fails here.
  EXPECT_TRUE(CheckCatalogName("a-b.c:d9").IsEmpty());
  auto refused = CheckCatalogName("a;b");
  EXPECT_EQ(refused.sql_state, "HY000");
  EXPECT_EQ(refused.message, "Invalid catalog name");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
