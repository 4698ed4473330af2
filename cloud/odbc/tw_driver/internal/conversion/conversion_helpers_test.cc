/*
 * Checks the shared conversion helpers on fixed inputs: number parsing, timestamp and time texts,
 * single-field intervals, copying a timestamp out and counting digits. Tables and loops name the
 * failing input or interval kind in their messages.
 */
#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"

#include <cfloat>
#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(ConversionHelpersTest, ConvertToDouble) {
  struct Case {
    std::string text;
    // Also selects the branch of the loop: a case with a message must fail with HY000, and `value`
    // is then not looked at.
    std::string message;  // "" success
    double value;
  } const cases[] = {
      {"1.5", "", 1.5},
      {" 2", "", 2},
      {"\t+3e2", "", 300},
      {"-0.25", "", -0.25},
      {".5", "", 0.5},
      {"1.7976931348623157e308", "", DBL_MAX},
      {"2 ", "Invalid conversion", 0},
      {"1e400", "Invalid conversion", 0},
      {"", "Invalid conversion", 0},
      {"++1", "Invalid conversion", 0},
      {"1,5", "Invalid conversion", 0},
      {"abc", "Invalid conversion", 0},
      {"0x10", "Invalid conversion", 0},
      {"nan", "Value is NaN", 0},
      {"-inf", "Value is NaN", 0},
      {"Infinity", "Value is NaN", 0},
  };
  // Successful values are compared exactly, without a tolerance, so DBL_MAX must come back to the
  // last bit.
  for (const Case& c : cases) {
    auto value = ConvertToDouble(c.text);
    if (!c.message.empty()) {
      ASSERT_FALSE(value.ok()) << c.text;
      EXPECT_EQ(value.record()->sql_state, "HY000");
      EXPECT_EQ(value.record()->message, c.message) << c.text;
      continue;
    }
    ASSERT_TRUE(value.ok()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
}

TEST(ConversionHelpersTest, TimestampAndTimeTexts) {
  SQL_TIMESTAMP_STRUCT ts{2024, 1, 2, 3, 4, 5, 0};
  EXPECT_EQ(FormatTimestampText(ts), "2024-01-02 03:04:05");
  // A small fraction shows that the zeros in front are kept; without padding, 7 microseconds would
  // read as seven tenths of a second.
  ts.fraction = 7;
  EXPECT_EQ(FormatTimestampText(ts), "2024-01-02 03:04:05.000007");
  ts.year = 1;
  ts.fraction = 999999;
  EXPECT_EQ(FormatTimestampText(ts), "0001-01-02 03:04:05.999999");
  EXPECT_EQ(FormatTimeText(SQL_TIME_STRUCT{7, 8, 9}), "07:08:09");
}

TEST(ConversionHelpersTest, SingleFieldIntervals) {
  // Walks through the interval kinds by number, so single-field and multi-field kinds are both
  // covered.
  for (int kind = SQL_IS_YEAR; kind <= SQL_IS_MINUTE_TO_SECOND; ++kind) {
    SQL_INTERVAL_STRUCT v{};
    v.interval_type = static_cast<SQLINTERVAL>(kind);
    v.interval_sign = SQL_TRUE;  // the magnitude is what counts
    if (kind == SQL_IS_YEAR || kind == SQL_IS_MONTH) {
      v.intval.year_month.year = 1;
      v.intval.year_month.month = 2;
    } else {
      v.intval.day_second = {3, 4, 5, 6, 7};
    }
    // A marker that no field holds, which lets the error branch prove that `value` was left
    // untouched.
    std::uint32_t value = 12345;
    const auto record = GetIntervalSingleFieldValue(v, &value);
    // Indexed by kind. The fields were filled so that each one equals its kind's number: day is 3
    // and SQL_IS_DAY is 3.
    const std::uint32_t expected[] = {0, 1, 2, 3, 4, 5, 6};
    if (kind <= SQL_IS_SECOND) {
      EXPECT_TRUE(record.IsEmpty()) << kind;
      EXPECT_EQ(value, expected[kind]) << kind;
    } else {
      EXPECT_EQ(record.sql_state, "07006") << kind;
      EXPECT_EQ(record.message, "Interval precision was not a single field");
      EXPECT_EQ(value, 12345u);
    }
  }
}

TEST(ConversionHelpersTest, CopyTimestampGivesNanoseconds) {
  const SQL_TIMESTAMP_STRUCT cell{2024, 3, 5, 7, 8, 9, 500000};
  SQL_TIMESTAMP_STRUCT out{};
  SQLLEN length = 0;
  EXPECT_TRUE(CopyTimestampStruct(cell, &out, &length).IsEmpty());
  // Six 2-byte fields and a 4-byte fraction make 16.
  EXPECT_EQ(length, 16);
  EXPECT_EQ(out.year, 2024);
  EXPECT_EQ(out.second, 9);
  EXPECT_EQ(out.fraction, 500000000u);
  // Null for both pointers must still succeed and write nothing.
  EXPECT_TRUE(CopyTimestampStruct(cell, nullptr, nullptr).IsEmpty());
}

TEST(ConversionHelpersTest, CountDigits) {
  // Signs, blanks, colons and the point are skipped, which leaves 0, 0, 5, 1, 2, 0, 0 and 5.
  EXPECT_EQ(CountDigits("0-0 5 12:0:0.5"), 8u);
  EXPECT_EQ(CountDigits(""), 0u);
  EXPECT_EQ(CountDigits("abc"), 0u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
