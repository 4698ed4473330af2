/*
 * Checks the interval parser and writer against tables of texts and expected fields, and then
 * against each other. Make builds a structure from a row and ExpectFields compares one with a row,
 * both choosing the year-month or day-time fields by the kind. Accepted texts, refused texts and
 * the zero interval are tested separately, because a refusal is judged by state and message alone
 * and a zero depends on what the target held before.
 */
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// One flat row serves both halves: a and b are year and month for year-month kinds and day and
// hour for the others, so the kind must be known before the numbers can be read.
struct Fields {
  int kind;
  bool negative;
  unsigned a, b, c, d, e;  // year, month or day, hour, minute, second, ns
};

SQL_INTERVAL_STRUCT Make(const Fields& f) {
  // Starts from zero, so fields that a row leaves at 0 really are 0 in the structure handed to the
  // writer.
  SQL_INTERVAL_STRUCT v{};
  v.interval_type = static_cast<SQLINTERVAL>(f.kind);
  v.interval_sign = f.negative ? SQL_TRUE : SQL_FALSE;
  if (IsYearMonthIntervalKind(f.kind)) {
    v.intval.year_month.year = f.a;
    v.intval.year_month.month = f.b;
  } else {
    v.intval.day_second.day = f.a;
    v.intval.day_second.hour = f.b;
    v.intval.day_second.minute = f.c;
    v.intval.day_second.second = f.d;
    v.intval.day_second.fraction = f.e;
  }
  return v;
}

void ExpectFields(const SQL_INTERVAL_STRUCT& v, const Fields& f,
                  const std::string& label) {
  EXPECT_EQ(IntervalKind(v), f.kind) << label;
  EXPECT_EQ(v.interval_sign, f.negative ? SQL_TRUE : SQL_FALSE) << label;
  if (IsYearMonthIntervalKind(f.kind)) {
    EXPECT_EQ(v.intval.year_month.year, f.a) << label;
    EXPECT_EQ(v.intval.year_month.month, f.b) << label;
    // Both halves share storage in the union, so after a year-month comparison the day-time fields
    // would only show the same bytes under other names.
    return;
  }
  const SQL_DAY_SECOND_STRUCT& ds = v.intval.day_second;
  EXPECT_EQ(ds.day, f.a) << label;
  EXPECT_EQ(ds.hour, f.b) << label;
  EXPECT_EQ(ds.minute, f.c) << label;
  EXPECT_EQ(ds.second, f.d) << label;
  EXPECT_EQ(ds.fraction, f.e) << label;
}

// The kind follows from the non-zero fields alone: "0-0 0 -0:3:0" is MINUTE, with the sign taken
// from in front of the zero hour. A fraction counts as seconds even when the seconds are 0, and of
// "1.1234567891" the tenth digit is dropped, leaving 123456789.
TEST(IntervalTextTest, ParsesKindsSignsAndFractions) {
  struct Case {
    std::string text;
    Fields want;
  } const cases[] = {
      {"0-0 5 0:0:3", {SQL_IS_DAY_TO_SECOND, false, 5, 0, 0, 3, 0}},
      {"1-2 0 0:0:0", {SQL_IS_YEAR_TO_MONTH, false, 1, 2, 0, 0, 0}},
      {"1-0 0 0:0:0", {SQL_IS_YEAR, false, 1, 0, 0, 0, 0}},
      {"0-7 0 0:0:0", {SQL_IS_MONTH, false, 0, 7, 0, 0, 0}},
      {"0-0 -5 0:0:0", {SQL_IS_DAY, true, 5, 0, 0, 0, 0}},
      {"-1-6 0 0:0:0", {SQL_IS_YEAR_TO_MONTH, true, 1, 6, 0, 0, 0}},
      {"0-0 -1 -2:3:4", {SQL_IS_DAY_TO_SECOND, true, 1, 2, 3, 4, 0}},
      {"0-0 0 -0:3:0", {SQL_IS_MINUTE, true, 0, 0, 3, 0, 0}},
      {"0-0 0 1:2:3.5", {SQL_IS_HOUR_TO_SECOND, false, 0, 1, 2, 3, 500000000}},
      {"0-0 0 0:0:0.000000005", {SQL_IS_SECOND, false, 0, 0, 0, 0, 5}},
      {"0-0 0 0:0:1.1234567891", {SQL_IS_SECOND, false, 0, 0, 0, 1, 123456789}},
      {"0-0 2 3:0:0", {SQL_IS_DAY_TO_HOUR, false, 2, 3, 0, 0, 0}},
      {"0-0 0 0:4:5", {SQL_IS_MINUTE_TO_SECOND, false, 0, 0, 4, 5, 0}},
      {"0-0 0 4294967295:0:0", {SQL_IS_HOUR, false, 0, 4294967295u, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SQL_INTERVAL_STRUCT v{};
    const auto record = ConvertStringToIntervalStruct(c.text, v);
    // Stops the test at the first refused text, whose fields would say nothing about parsing.
    ASSERT_TRUE(record.IsEmpty()) << c.text << ": " << record.message;
    ExpectFields(v, c.want, c.text);
  }
}

TEST(IntervalTextTest, ZeroIntervalKeepsTheCallersKind) {
  SQL_INTERVAL_STRUCT v{};
  v.interval_type = SQL_IS_HOUR;
  // The leftover 9 shows that parsing clears old fields although it keeps the kind; from a zeroed
  // structure the check below would pass either way.
  v.intval.day_second.hour = 9;
  EXPECT_TRUE(ConvertStringToIntervalStruct("0-0 0 0:0:0", v).IsEmpty());
  EXPECT_EQ(IntervalKind(v), SQL_IS_HOUR);
  EXPECT_EQ(v.intval.day_second.hour, 0u);
  EXPECT_EQ(v.interval_sign, SQL_FALSE);
}

// Two groups with different states: HY000 for a text of the wrong shape or a field past 32 bits,
// where 4294967296 is the first value too large, and 22015 for a well-formed value that no
// structure can hold. In "1-0 0 0:0:0.5" the fraction alone makes the time part non-zero and so
// clashes with the year.
TEST(IntervalTextTest, RefusesBadTexts) {
  struct Case {
    std::string text;
    std::string state;
    std::string message;
  } const cases[] = {
      {"", "HY000", "Interval string can't be empty."},
      {"0-0 5", "HY000", "Invalid interval string format"},
      {"1-2", "HY000", "Invalid interval string format"},
      {"0-0 5 0:0:0 x", "HY000", "Invalid interval string format"},
      {"0-0 5 0:0:0.", "HY000", "Invalid interval string format"},
      {"0--1 5 0:0:0", "HY000", "Invalid interval string format"},
      {"0-0 4294967296 0:0:0", "HY000", "Invalid interval string format"},
      {"a-b c d:e:f", "HY000", "Invalid interval string format"},
      // Well-formed values that no single interval kind holds.
      {"1-2 3 4:5:6.5", "22015", "Interval field overflow"},
      {"1-0 1 0:0:0", "22015", "Interval field overflow"},
      {"1-0 0 0:0:0.5", "22015", "Interval field overflow"},
      {"-1-0 -1 0:0:0", "22015", "Interval field overflow"},
      {"-1-6 5 0:0:0", "22015", "Interval field overflow"},
      {"0-0 5 -1:0:0", "22015", "Interval field overflow"},
  };
  for (const Case& c : cases) {
    SQL_INTERVAL_STRUCT v{};
    const auto record = ConvertStringToIntervalStruct(c.text, v);
    EXPECT_EQ(record.sql_state, c.state) << c.text;
    EXPECT_EQ(record.message, c.message) << c.text;
  }
}

// The rows cover all thirteen kinds. Negative ones matter most for kinds with both days and time,
// where the sign must appear twice, and for those whose first written field is zero, as in "-0-5 0
// 0:0:0".
TEST(IntervalTextTest, WritesTextsThatReadBack) {
  struct Case {
    Fields interval;
    std::string text;
  } const cases[] = {
      {{SQL_IS_YEAR, false, 5, 0, 0, 0, 0}, "5-0 0 0:0:0"},
      {{SQL_IS_YEAR, true, 5, 0, 0, 0, 0}, "-5-0 0 0:0:0"},
      {{SQL_IS_MONTH, true, 0, 5, 0, 0, 0}, "-0-5 0 0:0:0"},
      {{SQL_IS_YEAR_TO_MONTH, true, 1, 6, 0, 0, 0}, "-1-6 0 0:0:0"},
      {{SQL_IS_DAY, true, 7, 0, 0, 0, 0}, "0-0 -7 0:0:0"},
      {{SQL_IS_HOUR, false, 0, 8, 0, 0, 0}, "0-0 0 8:0:0"},
      {{SQL_IS_MINUTE, true, 0, 0, 9, 0, 0}, "0-0 0 -0:9:0"},
      {{SQL_IS_SECOND, false, 0, 0, 0, 3, 5}, "0-0 0 0:0:3.000000005"},
      {{SQL_IS_DAY_TO_HOUR, true, 1, 2, 0, 0, 0}, "0-0 -1 -2:0:0"},
      {{SQL_IS_DAY_TO_MINUTE, false, 1, 2, 3, 0, 0}, "0-0 1 2:3:0"},
      {{SQL_IS_DAY_TO_SECOND, true, 1, 2, 3, 4, 0}, "0-0 -1 -2:3:4"},
      {{SQL_IS_HOUR_TO_MINUTE, false, 0, 1, 2, 0, 0}, "0-0 0 1:2:0"},
      {{SQL_IS_HOUR_TO_SECOND, false, 0, 1, 2, 3, 5}, "0-0 0 1:2:3.000000005"},
      {{SQL_IS_MINUTE_TO_SECOND, true, 0, 0, 4, 5, 600000000},
       "0-0 0 -0:4:5.600000000"},
      {{SQL_IS_HOUR, false, 0, 4294967295u, 0, 0, 0}, "0-0 0 4294967295:0:0"},
  };
  for (const Case& c : cases) {
    const SQL_INTERVAL_STRUCT in = Make(c.interval);
    EXPECT_EQ(ConvertIntervalStructToString(in), c.text);
    SQL_INTERVAL_STRUCT back{};
    // Parsing the expected text equals parsing the written one, since the line above has compared
    // the two. The kind comes back because each row has non-zero first and last fields for its
    // kind.
    ASSERT_TRUE(ConvertStringToIntervalStruct(c.text, back).IsEmpty()) << c.text;
    ExpectFields(back, c.interval, c.text);
  }
  SQL_INTERVAL_STRUCT unknown{};
  std::int32_t kind = 99;
  // 99 is not an ODBC interval kind. Copying its bytes puts it in the field the way an application
  // might, without a cast to the enumeration.
  std::memcpy(&unknown.interval_type, &kind, sizeof(kind));
  EXPECT_EQ(ConvertIntervalStructToString(unknown), "Unknown interval type");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
