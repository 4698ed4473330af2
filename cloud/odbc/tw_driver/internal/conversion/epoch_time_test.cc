/*
 * Checks the epoch converter from both sides: texts that must give an exact instant, and texts
 * that must be refused without touching the target. The expected fields are written out, so no
 * second calendar calculation is needed to judge the result.
 */
#include "cloud/odbc/tw_driver/internal/conversion/epoch_time.h"

#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Three spellings of 1609459200 move the decimal point and exponent yet must agree to the
// microsecond. The negative rows check that the fraction counts forward from the earlier second.
// The year 1 and 9999 rows sit at the ends of the accepted range, and "1e-400" must round to zero,
// not fail.
TEST(EpochTimeTest, ExactInstants) {
  struct Case {
    std::string text;
    int year, month, day, hour, minute, second;
    unsigned fraction;
  } const cases[] = {
      {"0", 1970, 1, 1, 0, 0, 0, 0},
      {"951782400", 2000, 2, 29, 0, 0, 0, 0},  // a leap day
      {"1.5", 1970, 1, 1, 0, 0, 1, 500000},
      {"-1", 1969, 12, 31, 23, 59, 59, 0},
      {"-0.5", 1969, 12, 31, 23, 59, 59, 500000},
      {"0.9999995", 1970, 1, 1, 0, 0, 1, 0},  // rounded up, carried
      {"0.0000005", 1970, 1, 1, 0, 0, 0, 1},
      {"-0.0000005", 1969, 12, 31, 23, 59, 59, 999999},  // away from zero
      {"1.6094592E9", 2021, 1, 1, 0, 0, 0, 0},
      {"16094592e2", 2021, 1, 1, 0, 0, 0, 0},
      {"1609459200000000e-6", 2021, 1, 1, 0, 0, 0, 0},
      {"+1.25e0", 1970, 1, 1, 0, 0, 1, 250000},
      {"-62135596800", 1, 1, 1, 0, 0, 0, 0},       // first instant of year 1
      {"253402300799.999999", 9999, 12, 31, 23, 59, 59, 999999},
      {"1e-400", 1970, 1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SQL_TIMESTAMP_STRUCT ts{};
    const auto record = ConvertUnixTimestampToTimestampStruct(c.text, ts);
    ASSERT_TRUE(record.IsEmpty()) << c.text << ": " << record.message;
    EXPECT_EQ(ts.year, c.year) << c.text;
    EXPECT_EQ(ts.month, c.month) << c.text;
    EXPECT_EQ(ts.day, c.day) << c.text;
    EXPECT_EQ(ts.hour, c.hour) << c.text;
    EXPECT_EQ(ts.minute, c.minute) << c.text;
    EXPECT_EQ(ts.second, c.second) << c.text;
    EXPECT_EQ(ts.fraction, c.fraction) << c.text;
  }
}

// "1e20" is stopped by the size limit in the parser, while "253402300800" parses and then fails
// the range check; both must give the same record.
TEST(EpochTimeTest, RefusedTextsLeaveTheTargetAlone) {
  for (const char* text :
       {"", "abc", "1.5x", "1e", "--1", ".", "nan", "inf", "1 ", "0x10",
        "-62135596801",            // before year 1
        "253402300800",            // year 10000
        "1e20", "99999999999999999999999"}) {
    SQL_TIMESTAMP_STRUCT ts{};
    // A marker that shows whether a refused text wrote the year.
    ts.year = 77;
    const auto record = ConvertUnixTimestampToTimestampStruct(text, ts);
    EXPECT_EQ(record.sql_state, "22007") << text;
    EXPECT_EQ(record.message, "Invalid Unix timestamp") << text;
    EXPECT_EQ(ts.year, 77) << text;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
