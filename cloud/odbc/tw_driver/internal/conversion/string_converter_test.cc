// STRING cells as text, bytes, numbers, dates, times and intervals.
#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "gtest/gtest.h"
#include "testing/driver/conversion_case.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::Bytes;
using testing::ConversionCase;
using testing::ExpectConversion;
using testing::kUnset;
using testing::Terminated;
using testing::Wide;

// Wraps a text, zero bytes included, as the cell given to the converter.
DSValue S(const std::string& text) { return DSValue::FromText(text); }

// Builds the expected bytes of an interval. The meaning of a to e depends on the kind: year and
// month for the year-month kinds, otherwise day, hour, minute, second and fraction. A minute
// interval of 9 is therefore passed as 0, 0, 9.
std::string Interval(int kind, bool negative, std::uint32_t a, std::uint32_t b,
                     std::uint32_t c = 0, std::uint32_t d = 0,
                     std::uint32_t e = 0) {
  SQL_INTERVAL_STRUCT v;
  // Cleared as a whole, because the year-month group is smaller than the day-second group it
  // shares storage with. Without this the rest of the union and any padding would hold arbitrary
  // bytes in the expected result.
  std::memset(&v, 0, sizeof(v));
  v.interval_type = static_cast<SQLINTERVAL>(kind);
  v.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
  // The kinds listed here must be the year-month ones; the rest use the day-second group, whose
  // fifth field is the fraction in nanoseconds.
  if (kind == SQL_IS_YEAR_TO_MONTH || kind == SQL_IS_YEAR ||
      kind == SQL_IS_MONTH) {
    v.intval.year_month = {a, b};
  } else {
    v.intval.day_second = {a, b, c, d, e};
  }
  return Bytes(v);
}

// "a" then U+1F600, which takes four UTF-8 bytes and two UTF-16 units.
const std::string kSmile = "a\xF0\x9F\x98\x80";

// Covers cutting, termination and reported lengths. Character targets need room for a terminator,
// so "abc" in 3 bytes gives "ab" plus a zero and 01004, while binary targets take all three bytes.
// The length reported is that of the full text without its terminator, even after a cut.
TEST(StringConverterTest, Text) {
  // Each row gives a name, the cell, the C type, the buffer size in bytes, the expected bytes, the
  // expected length, the SQLSTATE and in some rows the message. Wide sizes are bytes as well: 6
  // bytes hold two UTF-16 units and a terminator, so "abc" is cut to "ab" with length 6. The smile
  // text would need a third unit to keep its surrogate pair whole, so only "a" remains.
  const ConversionCase cases[] = {
      {"n + 1 fits", S("abc"), SQL_C_CHAR, 4, Terminated("abc"), 3, ""},
      {"n cuts", S("abc"), SQL_C_CHAR, 3, Terminated("ab"), 3, "01004"},
      {"embedded zero", S(std::string("a\0b", 3)), SQL_C_CHAR, 4,
       std::string("a\0b\0", 4), 3, ""},
      {"one zero byte is a text", S(std::string(1, '\0')), SQL_C_CHAR, 2,
       std::string(2, '\0'), 1, ""},
      {"empty", S(""), SQL_C_CHAR, 2, std::string(1, '\0'), 0, ""},
      // An empty text's terminator needs room too.
      {"empty into no byte", S(""), SQL_C_CHAR, 0, "", 0, "01004"},
      {"wide empty into one byte", S(""), SQL_C_WCHAR, 1, "", 0, "01004"},
      {"wide empty into two bytes", S(""), SQL_C_WCHAR, 2, Wide(u""), 0, ""},
      {"no cut inside a character", S(kSmile), SQL_C_CHAR, 4, Terminated("a"), 5,
       "01004"},
      {"wide n + 1", S("abc"), SQL_C_WCHAR, 8, Wide(u"abc"), 6, ""},
      {"wide n: cut, full length", S("abc"), SQL_C_WCHAR, 6, Wide(u"ab"), 6,
       "01004"},
      {"wide non-BMP whole", S(kSmile), SQL_C_WCHAR, 8, Wide(u"a\U0001F600"), 6,
       ""},
      {"wide never splits a pair", S(kSmile), SQL_C_WCHAR, 6, Wide(u"a"), 6,
       "01004"},
      {"wide embedded zero", S(std::string("a\0b", 3)), SQL_C_WCHAR, 8,
       Wide(std::u16string(u"a\0b", 3)), 6, ""},
      {"wide drops one trailing zero", S(std::string("ab\0", 3)), SQL_C_WCHAR, 8,
       Wide(u"ab"), 4, ""},
      // Bytes are never terminated: the byte after them stays untouched.
      {"binary n + 1", S("abc"), SQL_C_BINARY, 4, "abc", 3, ""},
      {"binary n", S("abc"), SQL_C_BINARY, 3, "abc", 3, ""},
      {"binary cut, full length", S("abc"), SQL_C_BINARY, 2, "ab", 3, "01004",
       "Binary data, right truncated"},
      {"binary of a number text", S("12"), SQL_C_BINARY, 10, "12", 2, ""},
      {"binary of an empty text", S(""), SQL_C_BINARY, 4, "", 0, ""},
  };
  // The rows are independent of one another, and the name in each tells which one a failure
  // belongs to.
  for (const ConversionCase& c : cases) {
    ExpectConversion(&ConvertFromStringDSValue, c);
  }
}

// Covers the limits on both sides of each integer type, and the difference between a cut fraction,
// a value out of range (22003) and text that is no number (22018).
TEST(StringConverterTest, Numbers) {
  SQL_NUMERIC_STRUCT n{};
  // The structure expected for "123.45": the magnitude 12345 with two digits after the point, five
  // digits in total and sign 1 for positive.
  n.precision = 5;
  n.scale = 2;
  n.sign = 1;
  SetNumericMagnitude(n, 12345);
  // Rows that fail expect no bytes and a length still at kUnset, so an error must leave the output
  // alone. The 64-bit limits 9223372036854775807 and 18446744073709551615 would not survive a trip
  // through a double, so these rows hold the converter to reading the digits themselves. "1e400"
  // is too large even for a double and has to report 22003, not 22018.
  const ConversionCase cases[] = {
      {"SLONG", S("42"), SQL_C_SLONG, 4, Bytes(std::int32_t{42}), 4, ""},
      {"SLONG fraction", S("42.9"), SQL_C_SLONG, 4, Bytes(std::int32_t{42}), 4,
       "01S07"},
      {"SLONG out of range", S("3000000000"), SQL_C_SLONG, 4, "", kUnset,
       "22003"},
      {"not a number", S("abc"), SQL_C_SLONG, 4, "", kUnset, "22018",
       "Invalid character value for cast"},
      {"infinity is no number", S("inf"), SQL_C_DOUBLE, 8, "", kUnset,
       "22018"},
      {"not a number as numeric", S("abc"), SQL_C_NUMERIC, 19, "", kUnset,
       "22018"},
      {"beyond the double range", S("1e400"), SQL_C_SLONG, 4, "", kUnset,
       "22003"},
      {"SBIGINT exact", S("9223372036854775807"), SQL_C_SBIGINT, 8,
       Bytes(INT64_C(9223372036854775807)), 8, ""},
      {"SBIGINT exponent", S("1e3"), SQL_C_SBIGINT, 8, Bytes(INT64_C(1000)), 8,
       ""},
      {"SBIGINT integer part", S("12.7"), SQL_C_SBIGINT, 8, Bytes(INT64_C(12)),
       8, ""},
      {"SBIGINT too large", S("9223372036854775808"), SQL_C_SBIGINT, 8, "",
       kUnset, "22003"},
      {"UBIGINT negative", S("-5"), SQL_C_UBIGINT, 8, "", kUnset, "22003",
       "Negative value cannot be stored in unsigned type"},
      {"UBIGINT 2^64", S("18446744073709551616"), SQL_C_UBIGINT, 8, "", kUnset,
       "22003", "Numeric value out of range"},
      {"UBIGINT max", S("18446744073709551615"), SQL_C_UBIGINT, 8,
       Bytes(UINT64_C(18446744073709551615)), 8, ""},
      {"TINYINT 127", S("127"), SQL_C_TINYINT, 1, Bytes(std::int8_t{127}), 1, ""},
      {"TINYINT 128", S("128"), SQL_C_TINYINT, 1, "", kUnset, "22003",
       "Numeric value out of range"},
      {"STINYINT -129", S("-129"), SQL_C_STINYINT, 1, "", kUnset, "22003"},
      {"STINYINT -128", S("-128"), SQL_C_STINYINT, 1, Bytes(std::int8_t{-128}), 1,
       ""},
      {"UTINYINT 255", S("255"), SQL_C_UTINYINT, 1, Bytes(std::uint8_t{255}), 1,
       ""},
      {"UTINYINT 256", S("256"), SQL_C_UTINYINT, 1, "", kUnset, "22003"},
      {"UTINYINT -1", S("-1"), SQL_C_UTINYINT, 1, "", kUnset, "22003",
       "Negative value cannot be stored in unsigned type"},
      {"TINYINT text", S("abc"), SQL_C_TINYINT, 1, "", kUnset, "22018"},
      {"NUMERIC", S("123.45"), SQL_C_NUMERIC, 19, Bytes(n), 19, ""},
      {"NUMERIC 39 digits", S(std::string(39, '9')), SQL_C_NUMERIC, 19, "",
       kUnset, "22003"},
      {"BIT", S("1"), SQL_C_BIT, 1, "\x01", 1, ""},
      {"BIT 2", S("2"), SQL_C_BIT, 1, "", kUnset, "22003"},
      {"DOUBLE", S(" +1.5"), SQL_C_DOUBLE, 8, Bytes(1.5), 8, ""},
      {"FLOAT out of range", S("1e39"), SQL_C_FLOAT, 4, "", kUnset, "22003"},
      {"unsupported", S("1"), SQL_C_GUID, 16, "", kUnset, "HY000",
       "Conversion is unsupported"},
  };
  // The conversion is passed as a function pointer, so that one helper can run the same kind of
  // table for different converters.
  for (const ConversionCase& c : cases) {
    ExpectConversion(&ConvertFromStringDSValue, c);
  }
}

// Datetime text that does not parse reports 22018, while interval text that does not parse reports
// 22003. Both the wrong shape, such as slashes in a date, and the right shape with impossible
// values, such as 25:61:61, have to fail.
TEST(StringConverterTest, DatesTimesAndIntervals) {
  // The sizes are those of the fixed structures: 6 bytes for a date or a time, 16 for a timestamp
  // and 28 for an interval. Fractions are expected in nanoseconds, so ".123" is 123000000 and
  // ".25" is 250000000. In "-1-6" the first '-' is the sign and the second the separator, which
  // gives a negative 1 year 6 months.
  const ConversionCase cases[] = {
      {"date", S("2024-03-05 extra"), SQL_C_TYPE_DATE, 6,
       Bytes(SQL_DATE_STRUCT{2024, 3, 5}), 6, ""},
      // Text that names no date, time or timestamp cannot be cast (22018).
      {"bad date", S("2024/03/05"), SQL_C_TYPE_DATE, 6, "", kUnset, "22018",
       "Invalid character value for cast: not a date"},
      {"letters as a date", S("abc"), SQL_C_TYPE_DATE, 6, "", kUnset, "22018"},
      {"no such day", S("2023-02-29"), SQL_C_TYPE_DATE, 6, "", kUnset,
       "22018"},
      {"time", S("07:08:09"), SQL_C_TYPE_TIME, 6,
       Bytes(SQL_TIME_STRUCT{7, 8, 9}), 6, ""},
      {"bad time", S("07-08-09"), SQL_C_TYPE_TIME, 6, "", kUnset, "22018",
       "Invalid character value for cast: not a time"},
      {"no such time", S("25:61:61"), SQL_C_TYPE_TIME, 6, "", kUnset, "22018"},
      {"timestamp keeps its fraction", S("2024-03-05T07:08:09.123"),
       SQL_C_TYPE_TIMESTAMP, 16,
       Bytes(SQL_TIMESTAMP_STRUCT{2024, 3, 5, 7, 8, 9, 123000000}), 16, ""},
      {"bad timestamp", S("2024/03/05 07:08:09"), SQL_C_TYPE_TIMESTAMP, 16, "",
       kUnset, "22018", "Invalid character value for cast: not a timestamp"},
      {"no such timestamp", S("2024-13-05 07:08:09"), SQL_C_TYPE_TIMESTAMP, 16,
       "", kUnset, "22018"},
      {"negative year-month", S("-1-6"), SQL_C_INTERVAL_YEAR_TO_MONTH, 28,
       Interval(SQL_IS_YEAR_TO_MONTH, true, 1, 6), 28, ""},
      {"too few fields", S("5"), SQL_C_INTERVAL_YEAR_TO_MONTH, 28, "", kUnset,
       "22003", "Invalid interval format"},
      {"day to second", S("3 4:5:6.25"), SQL_C_INTERVAL_DAY_TO_SECOND, 28,
       Interval(SQL_IS_DAY_TO_SECOND, false, 3, 4, 5, 6, 250000000), 28, ""},
      {"year", S("7"), SQL_C_INTERVAL_YEAR, 28,
       Interval(SQL_IS_YEAR, false, 7, 0), 28, ""},
      {"negative minute", S("-9"), SQL_C_INTERVAL_MINUTE, 28,
       Interval(SQL_IS_MINUTE, true, 0, 0, 9), 28, ""},
  };
  for (const ConversionCase& c : cases) {
    ExpectConversion(&ConvertFromStringDSValue, c);
  }
}

// A missing target is handled differently by type: a number conversion succeeds without writing,
// while wide text reports HY090.
TEST(StringConverterTest, NullTargets) {
  // Target and length are left at their defaults, so the C type is the one thing that differs
  // between the two calls.
  ApplicationBuffer buffer;
  buffer.c_type = SQL_C_SLONG;
  EXPECT_TRUE(ConvertFromStringDSValue(S("1"), buffer).IsEmpty());
  // Reuses the same buffer. Wide text is dispatched ahead of the converter's general test for a
  // null target, so its own check is the one that answers.
  buffer.c_type = SQL_C_WCHAR;
  EXPECT_EQ(ConvertFromStringDSValue(S("1"), buffer).sql_state, "HY090");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
