/*
 * Checks that both RANGE expressions compile and then runs one table of texts through both
 * matchers, so every row also shows what the other form makes of it.
 */
#include "cloud/odbc/tw_driver/internal/constants/range_patterns.h"

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Compile errors are not logged by the code under test, so this is where a broken pattern shows up
// with its error text.
TEST(RangePatternsTest, PatternsCompile) {
  EXPECT_TRUE(RangeDateRegex().ok()) << RangeDateRegex().error();
  EXPECT_TRUE(RangeDatetimeRegex().ok()) << RangeDatetimeRegex().error();
}

// No row expects both matches: after the day the date form needs a comma, the date-time form a T.
// A fraction needs a digit after its point, so "10:00:00." is refused.
TEST(RangePatternsTest, WholeTextMatches) {
  struct Case {
    const char* text;
    bool date;
    bool datetime;
  } const cases[] = {
      {"[2024-01-01, 2024-02-01)", true, false},
      {"[2024-01-01,2024-02-01)", false, false},   // blank required
      {"[2024-01-01,  2024-02-01)", false, false},  // exactly one blank
      {"[2024-01-01, 2024-02-01]", false, false},   // half-open only
      {"(2024-01-01, 2024-02-01)", false, false},
      {"x[2024-01-01, 2024-02-01)", false, false},  // whole text only
      {"[2024-01-01, 2024-02-01) ", false, false},
      {"[24-01-01, 2024-02-01)", false, false},
      {"[2024-01-01T10:00:00, 2024-01-02T00:00:00)", false, true},
      {"[2024-01-01T10:00:00.123456 , 2024-01-02T00:00:00)", false, true},
      {"[2024-01-01T10:00:00,2024-01-02T00:00:00.5)", false, true},
      {"[2024-01-01T10:00:00 ,\t2024-01-02T00:00:00)", false, true},
      {"[2024-01-01 10:00:00, 2024-01-02 00:00:00)", false, false},
      {"[2024-01-01T10:00:00., 2024-01-02T00:00:00)", false, false},
      {"[2024-01-01T10:00, 2024-01-02T00:00)", false, false},
      {"[1704067200, 1704153600)", false, false},  // epoch seconds
      {"", false, false},
  };
  for (const Case& c : cases) {
    // Both matchers run on each text, which also catches a pattern that becomes too loose.
    EXPECT_EQ(IsDateRangeText(c.text), c.date) << c.text;
    EXPECT_EQ(IsDatetimeRangeText(c.text), c.datetime) << c.text;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
