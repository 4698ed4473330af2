/*
 * Checks the text readers and the date formatter against tables of inputs, one table per test.
 * Rows for refused texts also pin the SQL state and message, so changing either breaks these
 * tests. Each loop asserts success or failure before it looks at a value or a record, since just
 * one of them is there to read.
 */
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"

#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The refused rows fail for different reasons: "2024-03-0" is a character short, while
// "2024-3-05x" has the full ten but holds "3-" where the month's two digits belong. The "extra"
// row shows that a longer text is accepted.
TEST(DateTimeTextTest, DateTexts) {
  struct Case {
    std::string text;
    bool ok;
    int year, month, day;
  } const cases[] = {
      {"2024-03-05", true, 2024, 3, 5},
      {"0001-01-01", true, 1, 1, 1},
      {"9999-12-31 extra", true, 9999, 12, 31},
      {"2024-03-0", false, 0, 0, 0},   // short
      {"", false, 0, 0, 0},
      {"2024-03-0x", false, 0, 0, 0},  // not a digit
      {"20a4-03-05", false, 0, 0, 0},
      {"2024-3-05x", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto date = ConvertStringToDateStruct(c.text);
    // An assertion rather than an expectation: it ends the test on a mismatch, before `date` is
    // read as something it does not hold.
    ASSERT_EQ(date.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(date.record()->sql_state, "22007") << c.text;
      EXPECT_EQ(date.record()->message, "Invalid date string format");
      continue;
    }
    EXPECT_EQ(date->year, c.year) << c.text;
    EXPECT_EQ(date->month, c.month) << c.text;
    EXPECT_EQ(date->day, c.day) << c.text;
  }
}

// " 7:08:09" has the right length but is refused, because fixed positions do not skip a blank as
// the timestamp scanner does. The row with a fraction shows that this reader drops it.
TEST(DateTimeTextTest, TimeTexts) {
  struct Case {
    std::string text;
    bool ok;
    int hour, minute, second;
  } const cases[] = {
      {"07:08:09", true, 7, 8, 9},
      {"23:59:59.999999", true, 23, 59, 59},
      {"07:08:0", false, 0, 0, 0},
      {"07:08", false, 0, 0, 0},
      {"07:0x:09", false, 0, 0, 0},
      {" 7:08:09", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto time = ConvertStringToTimeStruct(c.text);
    ASSERT_EQ(time.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(time.record()->sql_state, "22007") << c.text;
      EXPECT_EQ(time.record()->message, "Invalid time string format");
      continue;
    }
    EXPECT_EQ(time->hour, c.hour) << c.text;
    EXPECT_EQ(time->minute, c.minute) << c.text;
    EXPECT_EQ(time->second, c.second) << c.text;
  }
}

// The fraction rows cover scaling up (".5" to 500000), leading zeros (".000123" to 123) and a
// seventh digit, which is cut and not rounded. In ".5x" the "x" falls within the six characters
// read, so the fraction is refused although all six fields matched.
TEST(DateTimeTextTest, TimestampTexts) {
  struct Case {
    std::string text;
    std::string message;  // empty: success
    int fields[6];
    unsigned fraction;
  } const cases[] = {
      {"2024-02-29T23:59:59.5", "", {2024, 2, 29, 23, 59, 59}, 500000},
      {"2024-02-29 23:59:59", "", {2024, 2, 29, 23, 59, 59}, 0},
      {"2024-02-29 23:59:59.000123", "", {2024, 2, 29, 23, 59, 59}, 123},
      {"2024-02-29 23:59:59.1234567", "", {2024, 2, 29, 23, 59, 59}, 123456},
      {"2024-02-29 23:59", "String not correctly converted to timestamp", {}, 0},
      {"garbage", "String not correctly converted to timestamp", {}, 0},
      {"2024-02-29 23:59:59.5x", "Fractional part is not a valid number", {}, 0},
  };
  for (const Case& c : cases) {
    auto ts = ConvertStringToTimestampStruct(c.text);
    // The message tells the two HY000 failures apart; the state alone would not.
    if (!c.message.empty()) {
      ASSERT_FALSE(ts.ok()) << c.text;
      EXPECT_EQ(ts.record()->sql_state, "HY000");
      EXPECT_EQ(ts.record()->message, c.message) << c.text;
      continue;
    }
    ASSERT_TRUE(ts.ok()) << c.text;
    EXPECT_EQ(ts->year, c.fields[0]);
    EXPECT_EQ(ts->month, c.fields[1]);
    EXPECT_EQ(ts->day, c.fields[2]);
    EXPECT_EQ(ts->hour, c.fields[3]);
    EXPECT_EQ(ts->minute, c.fields[4]);
    EXPECT_EQ(ts->second, c.fields[5]);
    EXPECT_EQ(ts->fraction, c.fraction) << c.text;
  }
}

// Year 5 shows the zero filling. 1900 and 2000 are both divisible by 100, but only 2000 by 400, so
// they separate the two century rules.
TEST(DateTimeTextTest, FormatDateAndLeapYears) {
  EXPECT_EQ(*FormatDateString(SQL_DATE_STRUCT{5, 1, 5}), "0005-01-05");
  EXPECT_EQ(*FormatDateString(SQL_DATE_STRUCT{2024, 12, 31}), "2024-12-31");
  struct Case {
    int year;
    bool leap;
  } const cases[] = {{2024, true}, {2023, false}, {1900, false}, {2000, true}};
  for (const Case& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
