/*
 * Drives ConvertFromBuffer with tables of parameter cases and compares the returned text, or the
 * SQLSTATE of a failure, with the expected one. Small builders turn C values into the raw bytes an
 * application would bind; a table row pairs such bytes with a C type, a SQL type and an indicator,
 * and Check builds the ApplicationBuffer and makes the call. The tables are grouped by the kind of
 * C type, so a new case is normally one more row. ParseIntervalToBuffer is also called directly,
 * for texts built from a single field. The cases share no state, so their order is free.
 */
#include "cloud/odbc/tw_driver/internal/conversion/data_translation_inv.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "gtest/gtest.h"
#include "testing/driver/guarded_buffer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Gives the object's bytes in host order, as a bound variable holds them. The argument's type
// decides the size: Bytes(42) is an int of four bytes, so rows that need another width name it, as
// in Bytes<std::int16_t>(-32768). T has to be trivially copyable for the bytes to mean anything.
template <typename T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The result holds UTF-16 units in host order without a terminator, two bytes for each unit.
// Indicators in wide rows therefore count bytes: u"xyz" makes 6, and a character outside the basic
// plane makes 4.
std::string Wide(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()),
                     text.size() * 2);
}

// The value described is magnitude / 10^scale, so Numeric(5, 2, 1, 12345) stands for 123.45 and
// sign 0 makes it negative. Nothing is validated here, which lets rows pass a sign of 7 or a
// precision of 0 on to the converter.
std::string Numeric(int precision, int scale, int sign,
                    unsigned __int128 magnitude) {
  SQL_NUMERIC_STRUCT numeric{};
  numeric.precision = static_cast<SQLCHAR>(precision);
  // SQLSCHAR is signed, so a negative scale such as -2 arrives intact.
  numeric.scale = static_cast<SQLSCHAR>(scale);
  numeric.sign = static_cast<SQLCHAR>(sign);
  SetNumericMagnitude(numeric, magnitude);
  return Bytes(numeric);
}

// No calendar check is made, so that impossible dates such as Date(2024, 2, 30) reach the
// converter under test.
std::string Date(int year, int month, int day) {
  // Three 16-bit fields make the 6 bytes that the date rows pass as their indicator.
  SQL_DATE_STRUCT date{static_cast<SQLSMALLINT>(year),
                       static_cast<SQLUSMALLINT>(month),
                       static_cast<SQLUSMALLINT>(day)};
  return Bytes(date);
}

// Out-of-range fields are kept as given, as with Time(25, 61, 61).
std::string Time(int hour, int minute, int second) {
  SQL_TIME_STRUCT time{static_cast<SQLUSMALLINT>(hour),
                       static_cast<SQLUSMALLINT>(minute),
                       static_cast<SQLUSMALLINT>(second)};
  return Bytes(time);
}

// Year, minute and second are fixed, so the defaults stand for 2024-01-05 10:20:30. The fraction
// comes first because it is the one argument without a default; it counts nanoseconds, so
// 500000000 is half a second.
std::string Timestamp(std::uint32_t fraction_ns, int month = 1, int day = 5,
                      int hour = 10) {
  // Six 16-bit fields and a 32-bit fraction make 16 bytes.
  SQL_TIMESTAMP_STRUCT timestamp{2024,
                                 static_cast<SQLUSMALLINT>(month),
                                 static_cast<SQLUSMALLINT>(day),
                                 static_cast<SQLUSMALLINT>(hour),
                                 20,
                                 30,
                                 fraction_ns};
  return Bytes(timestamp);
}

// An interval structure; `kind` may be a number no kind has.
std::string Interval(int kind, bool negative, std::uint32_t first,
                     std::uint32_t hour = 0, std::uint32_t minute = 0,
                     std::uint32_t second = 0, std::uint32_t fraction = 0) {
  SQL_INTERVAL_STRUCT interval;
  // The fields sit in a union and the branches below fill only part of it. Zeroing first gives the
  // rest, the month among them, a defined value of 0.
  std::memset(&interval, 0, sizeof(interval));
  // Copying the bytes stores a number such as 99, which names no enumerator, without converting it
  // to the enumeration type. It relies on the enumeration being as wide as an int.
  std::memcpy(&interval.interval_type, &kind, sizeof(kind));
  interval.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
  // Year kinds take `first` as the years and ignore the remaining arguments. Any other kind,
  // unknown numbers included, is laid out as day to second with `first` as the days.
  if (kind == SQL_IS_YEAR || kind == SQL_IS_YEAR_TO_MONTH) {
    interval.intval.year_month.year = first;
  } else {
    interval.intval.day_second.day = first;
    interval.intval.day_second.hour = hour;
    interval.intval.day_second.minute = minute;
    interval.intval.day_second.second = second;
    interval.intval.day_second.fraction = fraction;
  }
  return Bytes(interval);
}

// The two sentinels must differ from every indicator or length that a row passes for real, such as
// SQL_NTS, SQL_NULL_DATA or the deliberately bad -17.
constexpr SQLLEN kNoIndicator = -9999;  // the length/indicator pointer is null
constexpr SQLLEN kOwnSize = -9998;      // the buffer length is the byte count

// Rows initialise this by position, so the order of the members is part of every table. A new
// member belongs at the end with a default value; elsewhere it would shift the values of existing
// rows.
struct ParamCase {
  const char* name;
  SQLSMALLINT c_type;
  SQLSMALLINT sql_type;
  // A plain literal stops at its first zero byte. Rows whose data contains one use the counted
  // constructor, as in std::string("abc\0", 4), which keeps all four bytes.
  std::string bytes;
  SQLLEN indicator;                 // or kNoIndicator
  std::string expected;             // the text, or the SQLSTATE when `fails`
  bool fails = false;
  // A successful row that sets this has to spell out `false` for `fails` first, as the numeric row
  // with length 0 does.
  SQLLEN buffer_length = kOwnSize;  // or the buffer length to pass
  const char* message = nullptr;    // checked when set
};

// Converts with the bytes in an allocation of exactly their size, so that
// AddressSanitizer reports any read past them.
void Check(const ParamCase& c) {
  // Adds the row's name to any failure below; without it the loop would not show which case went
  // wrong.
  SCOPED_TRACE(c.name);
  std::vector<std::uint8_t> exact = testing::ExactCell(c.bytes).bytes;
  // The buffer stores a pointer to the indicator, so it needs a variable that outlives the
  // conversion call.
  SQLLEN indicator = c.indicator;
  ApplicationBuffer buffer;
  buffer.c_type = c.c_type;
  // A row with empty bytes means a null target pointer. To test an empty value, a row passes real
  // bytes with an indicator of 0.
  buffer.target = exact.empty() ? nullptr : exact.data();
  // The length normally equals the allocation, which is what bounds the search for a terminator in
  // SQL_NTS rows such as the unterminated "abc".
  buffer.buffer_length = c.buffer_length == kOwnSize
                             ? static_cast<SQLLEN>(exact.size())
                             : c.buffer_length;
  buffer.length_indicator = c.indicator == kNoIndicator ? nullptr : &indicator;
  const ParameterText result = ConvertFromBuffer(buffer, c.sql_type);
  if (c.fails) {
    // A fatal assertion returns from Check only, so the loop in the test still runs the remaining
    // rows. The streamed *result is evaluated only when the assertion fails, that is, when there
    // is a text to show.
    ASSERT_FALSE(result.ok()) << *result;
    EXPECT_EQ(result.record()->sql_state, c.expected);
    // Most failing rows compare the SQLSTATE alone; the text is compared where the row gives one.
    if (c.message != nullptr) {
      EXPECT_EQ(result.record()->message, c.message);
    }
    return;
  }
  // The record is read only if the conversion failed, so the stream never touches an absent
  // record.
  ASSERT_TRUE(result.ok()) << result.record()->sql_state << " "
                           << result.record()->message;
  // Both sides are std::string, so zero bytes inside the text are compared too.
  EXPECT_EQ(*result, c.expected);
}

// Gives the bare `true` in a positional row a readable name.
constexpr bool kFails = true;
constexpr const char* kUnsupported = "Conversion is unsupported";
constexpr const char* kBadCast = "Invalid character value for cast";

// Covers the fixed-size number types, the choice of type for SQL_C_DEFAULT, and C types that have
// no converter. The limits are probed on both sides: 255 passes as SQL_TINYINT while 300 and -1
// give 22003, and 2^63 - 1 passes as SQL_BIGINT while 2^64 - 1 does not.
TEST(ParameterConversionTest, ArithmeticValues) {
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  // Fractions are cut toward zero without an error, so 2.75 gives 2 and -2.75 gives -2. 1e10 is
  // beyond a 32-bit integer, whose maximum is 2147483647, but fits SQL_BIGINT. The same double
  // 1e20 reads "1e+20" as a character type and as 21 plain digits as SQL_NUMERIC. The float 0.1
  // rows would show extra digits if the value were widened to double before it is formatted.
  const ParamCase cases[] = {
      {"slong as integer", SQL_C_SLONG, SQL_INTEGER, Bytes(42), 4, "42"},
      {"slong as varchar", SQL_C_SLONG, SQL_VARCHAR, Bytes(42), 4, "42"},
      {"slong as wvarchar", SQL_C_SLONG, SQL_WVARCHAR, Bytes(42), 4, "42"},
      {"slong as double", SQL_C_SLONG, SQL_DOUBLE, Bytes(42), 4, "42"},
      {"slong as real", SQL_C_SLONG, SQL_REAL, Bytes(42), 4, "42"},
      {"slong as numeric", SQL_C_SLONG, SQL_NUMERIC, Bytes(-42), 4, "-42"},
      {"300 as tinyint", SQL_C_SLONG, SQL_TINYINT, Bytes(300), 4, "22003",
       kFails, kOwnSize, "Numeric value out of range"},
      {"-1 as tinyint", SQL_C_SLONG, SQL_TINYINT, Bytes(-1), 4, "22003",
       kFails},
      {"255 as tinyint", SQL_C_SLONG, SQL_TINYINT, Bytes(255), 4, "255"},
      {"2.75 as integer", SQL_C_DOUBLE, SQL_INTEGER, Bytes(2.75), 8, "2"},
      {"-2.75 as bigint", SQL_C_DOUBLE, SQL_BIGINT, Bytes(-2.75), 8, "-2"},
      {"1e10 as integer", SQL_C_DOUBLE, SQL_INTEGER, Bytes(1e10), 8, "22003",
       kFails},
      {"1e10 as bigint", SQL_C_DOUBLE, SQL_BIGINT, Bytes(1e10), 8,
       "10000000000"},
      {"float 0.1 as char", SQL_C_FLOAT, SQL_CHAR, Bytes(0.1f), 4, "0.1"},
      {"float 0.1 as real", SQL_C_FLOAT, SQL_REAL, Bytes(0.1f), 4, "0.1"},
      {"float 0.1 as decimal", SQL_C_FLOAT, SQL_DECIMAL, Bytes(0.1f), 4,
       "0.1"},
      {"double 0.1 as real", SQL_C_DOUBLE, SQL_REAL, Bytes(0.1), 8, "0.1"},
      {"double 0.1 as double", SQL_C_DOUBLE, SQL_DOUBLE, Bytes(0.1), 8, "0.1"},
      {"1e20 as varchar", SQL_C_DOUBLE, SQL_VARCHAR, Bytes(1e20), 8, "1e+20"},
      {"1e20 as numeric", SQL_C_DOUBLE, SQL_NUMERIC, Bytes(1e20), 8,
       "100000000000000000000"},
      {"1e-7 as decimal", SQL_C_DOUBLE, SQL_DECIMAL, Bytes(1e-7), 8,
       "0.0000001"},
      {"nan as numeric", SQL_C_DOUBLE, SQL_NUMERIC, Bytes(kNan), 8, "22003",
       kFails},
      {"infinity as decimal", SQL_C_DOUBLE, SQL_DECIMAL,
       Bytes(std::numeric_limits<double>::infinity()), 8, "22003", kFails},
      {"1e300 as real", SQL_C_DOUBLE, SQL_REAL, Bytes(1e300), 8, "22003",
       kFails},
      {"2^64 - 1 as varchar", SQL_C_UBIGINT, SQL_VARCHAR,
       Bytes(std::numeric_limits<std::uint64_t>::max()), 8,
       "18446744073709551615"},
      {"2^64 - 1 as bigint", SQL_C_UBIGINT, SQL_BIGINT,
       Bytes(std::numeric_limits<std::uint64_t>::max()), 8, "22003", kFails},
      {"2^63 - 1 as bigint", SQL_C_SBIGINT, SQL_BIGINT,
       Bytes(std::numeric_limits<std::int64_t>::max()), 8,
       "9223372036854775807"},
      {"tinyint 0xFF", SQL_C_TINYINT, SQL_INTEGER, Bytes<std::uint8_t>(0xFF), 1,
       "255"},
      {"stinyint 0xFF", SQL_C_STINYINT, SQL_INTEGER,
       Bytes<std::uint8_t>(0xFF), 1, "-1"},
      {"sshort lowest", SQL_C_SSHORT, SQL_SMALLINT,
       Bytes<std::int16_t>(-32768), 2, "-32768"},
      {"ushort highest", SQL_C_USHORT, SQL_SMALLINT,
       Bytes<std::uint16_t>(65535), 2, "22003", kFails},
      {"slong as bit", SQL_C_SLONG, SQL_BIT, Bytes(5), 4, "HY000", kFails,
       kOwnSize, kUnsupported},
      {"slong as date", SQL_C_SLONG, SQL_TYPE_DATE, Bytes(5), 4, "HY000",
       kFails},
      {"guid", SQL_C_GUID, SQL_VARCHAR, std::string(16, 'x'), 16, "HY000",
       kFails, kOwnSize, kUnsupported},
      {"odbc 2 date code", SQL_C_DATE, SQL_VARCHAR, Date(2024, 1, 5), 6,
       "HY000", kFails},
      {"default for integer", SQL_C_DEFAULT, SQL_INTEGER, Bytes(7), 4, "7"},
      {"default for bigint", SQL_C_DEFAULT, SQL_BIGINT,
       Bytes<std::int64_t>(-7), 8, "-7"},
      {"default for varchar", SQL_C_DEFAULT, SQL_VARCHAR, "abc", 3, "abc"},
      {"null target", SQL_C_DOUBLE, SQL_DOUBLE, "", 8, "HY009", kFails},
  };
  // The byte 0xFF appears under both tiny types, as 255 and as -1, to pin down their signedness.
  // SQL_C_GUID and the ODBC 2 date code match no case in Dispatch and end in its default branch
  // with HY000.
  for (const ParamCase& c : cases) Check(c);
}

// The first rows fix how the length of character data is found, and the others how its text is
// read for each SQL type. A count is in bytes and takes precedence over a terminator, so "ab\0cd"
// with 5 keeps its zero byte. SQL_NTS and a missing indicator both stop at the terminator or at
// the end of the buffer, whichever comes first. Negative lengths other than SQL_NTS give HY090, as
// does an odd count for wide data, which would split a UTF-16 unit.
TEST(ParameterConversionTest, CharacterData) {
  // Integer targets accept blanks, a plus sign, fractions and exponents: " +7 " gives 7, "12.9"
  // gives 12 and "1e3" gives 1000. The 2^53 + 1 row fails if the digits pass through a double,
  // which would turn 9007199254740993 into 9007199254740992. Decimal targets are stricter about
  // form and keep the digits: " -12.50 " loses its blanks but not its last zero, and "1e5" is
  // refused with 22018.
  const ParamCase cases[] = {
      {"terminated, nts", SQL_C_CHAR, SQL_VARCHAR, std::string("abc\0", 4),
       SQL_NTS, "abc"},
      {"counted", SQL_C_CHAR, SQL_VARCHAR, std::string("abc\0", 4), 2, "ab"},
      {"zero length", SQL_C_CHAR, SQL_VARCHAR, std::string("abc\0", 4), 0, ""},
      {"unterminated, no indicator, bounded", SQL_C_CHAR, SQL_VARCHAR, "abcde",
       kNoIndicator, "abcde"},
      {"unterminated nts, bounded", SQL_C_CHAR, SQL_VARCHAR, "abc", SQL_NTS,
       "abc"},
      {"no indicator stops at the terminator", SQL_C_CHAR, SQL_VARCHAR,
       std::string("ab\0cd", 5), kNoIndicator, "ab"},
      {"counted keeps zero bytes", SQL_C_CHAR, SQL_VARCHAR,
       std::string("ab\0cd", 5), 5, std::string("ab\0cd", 5)},
      {"wide", SQL_C_WCHAR, SQL_WVARCHAR, Wide(u"h\u00e9llo"), 10,
       "h\xc3\xa9llo"},
      {"wide, odd byte count", SQL_C_WCHAR, SQL_WVARCHAR,
       Wide(u"h\u00e9llo") + "x", 11, "HY090", kFails, kOwnSize,
       "Invalid string or buffer length"},
      {"wide, one byte", SQL_C_WCHAR, SQL_WVARCHAR, Wide(u"abc"), 1, "HY090",
       kFails},
      {"wide, zero length", SQL_C_WCHAR, SQL_WVARCHAR, Wide(u"abc"), 0, ""},
      {"wide, negative length", SQL_C_WCHAR, SQL_WVARCHAR, Wide(u"abc"), -17,
       "HY090", kFails},
      {"narrow, negative length", SQL_C_CHAR, SQL_VARCHAR, "abc", -17,
       "HY090", kFails, kOwnSize, "Invalid string or buffer length"},
      {"narrow, null data length", SQL_C_CHAR, SQL_VARCHAR, "abc",
       SQL_NULL_DATA, "HY090", kFails},
      {"wide counted keeps zero units", SQL_C_WCHAR, SQL_WVARCHAR,
       Wide(std::u16string(u"a\0b", 3)), 6, std::string("a\0b", 3)},
      {"wide surrogate pair", SQL_C_WCHAR, SQL_VARCHAR, Wide(u"a\U0001F600"), 6,
       "a\xf0\x9f\x98\x80"},
      {"wide unterminated, no indicator, bounded", SQL_C_WCHAR, SQL_WCHAR,
       Wide(u"\U0001F600"), kNoIndicator, "\xf0\x9f\x98\x80"},
      {"wide nts, first unit zero", SQL_C_WCHAR, SQL_WCHAR,
       Wide(std::u16string(2, u'\0')), SQL_NTS, ""},
      {"wide nts, bounded", SQL_C_WCHAR, SQL_CHAR, Wide(u"xyz"), SQL_NTS,
       "xyz"},
      {"wide null target", SQL_C_WCHAR, SQL_CHAR, "", SQL_NTS, "HY000", kFails,
       kOwnSize, "UTF-8 conversion failed"},
      {"12.9 as integer", SQL_C_CHAR, SQL_INTEGER, "12.9", 4, "12"},
      {"12.9 as double", SQL_C_CHAR, SQL_DOUBLE, "12.9", 4, "12.9"},
      {"12.9 as real", SQL_C_CHAR, SQL_REAL, "12.9", 4, "12.9"},
      {"12abc as integer", SQL_C_CHAR, SQL_INTEGER, "12abc", 5, "22018",
       kFails, kOwnSize, kBadCast},
      {"letters as double", SQL_C_CHAR, SQL_DOUBLE, "abc", 3, "22018",
       kFails},
      {"1e3 as bigint", SQL_C_CHAR, SQL_BIGINT, "1e3", 3, "1000"},
      {"99999999999 as integer", SQL_C_CHAR, SQL_INTEGER, "99999999999", 11,
       "22003", kFails},
      {"2^53 + 1 exactly", SQL_C_CHAR, SQL_BIGINT, "9007199254740993", 16,
       "9007199254740993"},
      {"blanks and sign", SQL_C_CHAR, SQL_SMALLINT, " +7 ", 4, "7"},
      {"negative", SQL_C_WCHAR, SQL_INTEGER, Wide(u"-42"), 6, "-42"},
      {"beyond 64 bits", SQL_C_CHAR, SQL_BIGINT, "99999999999999999999", 20,
       "22003", kFails},
      {"decimal", SQL_C_CHAR, SQL_DECIMAL, " -12.50 ", 8, "-12.50"},
      {"numeric from wide", SQL_C_WCHAR, SQL_NUMERIC, Wide(u"12.9"), 8,
       "12.9"},
      {"numeric .5", SQL_C_CHAR, SQL_NUMERIC, ".5", 2, ".5"},
      {"numeric exponent", SQL_C_CHAR, SQL_NUMERIC, "1e5", 3, "22018", kFails,
       kOwnSize, kBadCast},
      {"numeric point only", SQL_C_CHAR, SQL_NUMERIC, ".", 1, "22018", kFails},
      {"numeric letters", SQL_C_CHAR, SQL_DECIMAL, "abc", 3, "22018", kFails},
      {"date", SQL_C_CHAR, SQL_TYPE_DATE, " 2024-01-31 ", 12, "2024-01-31"},
      {"leap day", SQL_C_CHAR, SQL_TYPE_DATE, "2024-02-29", 10, "2024-02-29"},
      {"no leap day", SQL_C_CHAR, SQL_TYPE_DATE, "2023-02-29", 10, "22007",
       kFails, kOwnSize, "Invalid datetime format"},
      {"february 30", SQL_C_CHAR, SQL_TYPE_DATE, "2024-02-30", 10, "22007",
       kFails},
      {"short year", SQL_C_CHAR, SQL_TYPE_DATE, "24-01-31", 8, "22007", kFails},
      {"year 0", SQL_C_CHAR, SQL_TYPE_DATE, "0000-01-31", 10, "22007", kFails},
      {"time", SQL_C_CHAR, SQL_TYPE_TIME, "23:59:59", 8, "23:59:59"},
      {"time fraction", SQL_C_CHAR, SQL_TYPE_TIME, "10:20:30.123456789", 18,
       "10:20:30.123456789"},
      {"time hour 24", SQL_C_CHAR, SQL_TYPE_TIME, "24:00:00", 8, "22007",
       kFails},
      {"time ten fraction digits", SQL_C_CHAR, SQL_TYPE_TIME,
       "10:20:30.1234567890", 19, "22007", kFails},
      {"timestamp with T", SQL_C_WCHAR, SQL_TYPE_TIMESTAMP,
       Wide(u"2024-01-05T10:20:30.5"), 42, "2024-01-05 10:20:30.5"},
      {"timestamp without seconds", SQL_C_CHAR, SQL_TYPE_TIMESTAMP,
       "2024-01-05 10:20", 16, "22007", kFails},
      {"1 as bit", SQL_C_CHAR, SQL_BIT, "1", 1, "true"},
      {"0 as bit", SQL_C_CHAR, SQL_BIT, " 0 ", 3, "false"},
      {"word as bit", SQL_C_CHAR, SQL_BIT, "TRUE", 4, "true"},
      {"2 as bit", SQL_C_CHAR, SQL_BIT, "2", 1, "22003", kFails},
      {"letters as bit", SQL_C_CHAR, SQL_BIT, "yes", 3, "22018", kFails},
      {"hex as varbinary", SQL_C_CHAR, SQL_VARBINARY, "0102ff", 6, "AQL/"},
      {"odd hex as varbinary", SQL_C_CHAR, SQL_VARBINARY, "abc", 3, "22018",
       kFails},
      {"letters as varbinary", SQL_C_CHAR, SQL_BINARY, "zz", 2, "22018",
       kFails},
      {"number as day interval", SQL_C_CHAR, SQL_INTERVAL_DAY, "5", 1,
       "0-0 5 0:0:0"},
      {"interval text", SQL_C_CHAR, SQL_INTERVAL_DAY_TO_SECOND, "0-0 1 2:3:4",
       11, "0-0 1 2:3:4"},
      {"letters as interval", SQL_C_CHAR, SQL_INTERVAL_DAY, "soon", 4,
       "22018", kFails},
  };
  // Dates and times in text must be complete and real, or the answer is 22007; ten fraction digits
  // are one too many. A T between date and time comes out as a blank. Text bound as binary is read
  // as hexadecimal pairs and sent as base64: "0102ff" is the bytes 01 02 ff, which encode to
  // "AQL/". For SQL_BIT, "2" is a number out of range, 22003, while "yes" is no accepted value at
  // all, 22018.
  for (const ParamCase& c : cases) Check(c);
}

// A bit must be exactly 0 or 1. It becomes a word for SQL_BIT and SQL_CHAR and a digit for the
// number types, so the byte 1 gives "true" in one row and "1" in another.
TEST(ParameterConversionTest, BitAndBinary) {
  // The zero bit is written std::string(1, '\0') because the literal "\0" would turn into an empty
  // string, and Check would then pass a null target.
  const ParamCase cases[] = {
      {"bit as bit", SQL_C_BIT, SQL_BIT, "\x01", 1, "true"},
      {"bit as char", SQL_C_BIT, SQL_CHAR, std::string(1, '\0'), 1, "false"},
      {"bit as integer", SQL_C_BIT, SQL_INTEGER, "\x01", 1, "1"},
      {"bit as double", SQL_C_BIT, SQL_DOUBLE, "\x01", 1, "1"},
      {"bit as wvarchar", SQL_C_BIT, SQL_WVARCHAR, "\x01", 1, "HY000", kFails},
      {"bit 2", SQL_C_BIT, SQL_BIT, "\x02", 1, "22003", kFails, kOwnSize,
       "Invalid BIT value (must be 0 or 1)"},
      {"binary", SQL_C_BINARY, SQL_VARBINARY, "\x01\x02", 2, "AQI="},
      {"binary as char is its text", SQL_C_BINARY, SQL_CHAR, "ABC", 3, "ABC"},
      {"binary as wvarchar", SQL_C_BINARY, SQL_WVARCHAR, "h\xC3\xA9", 3,
       "h\xC3\xA9"},
      {"binary not utf-8 as char", SQL_C_BINARY, SQL_VARCHAR, "a\xFF", 2,
       "22018", kFails, kOwnSize, kBadCast},
      {"binary cut utf-8 as char", SQL_C_BINARY, SQL_VARCHAR, "a\xC3", 2,
       "22018", kFails},
      {"binary surrogate as char", SQL_C_BINARY, SQL_VARCHAR,
       "\xED\xA0\x80", 3, "22018", kFails},
      {"binary, count 0", SQL_C_BINARY, SQL_VARBINARY, "\x01\x02", 0, ""},
      {"binary, no indicator", SQL_C_BINARY, SQL_VARBINARY, "\x01\x02",
       kNoIndicator, "HY000", kFails, kOwnSize, "Invalid binary data"},
      {"binary as integer", SQL_C_BINARY, SQL_INTEGER, "\x01\x02", 2, "HY000",
       kFails, kOwnSize, kUnsupported},
  };
  // Binary data becomes base64 for a binary SQL type, so 01 02 gives "AQI=", but passes unchanged
  // as text for a character type. That text has to be valid UTF-8: FF never occurs in it, a final
  // C3 lacks its second byte, and ED A0 80 would encode a surrogate. Without an indicator the
  // length is unknown, since binary data has no terminator, and the row expects HY000 although a
  // buffer length is given.
  for (const ParamCase& c : cases) Check(c);
}

// Checks that a numeric structure is converted from its integer magnitude exactly, with the scale
// applied to the digits, and that narrower targets are range checked.
TEST(ParameterConversionTest, NumericStructures) {
  // A double has 53 significant bits, so 2^53 + 1 is the first positive integer it cannot hold.
  // Rows using it fail if the value takes a detour through double.
  const unsigned __int128 k2p53 = static_cast<unsigned __int128>(1) << 53;
  // 2^64 + 1 has a bit in each 64-bit half of the magnitude; a conversion that dropped the upper
  // half would give 1.
  const unsigned __int128 k2p64 = static_cast<unsigned __int128>(1) << 64;
  // The language has no 128-bit literal, so the largest number of 38 digits is built digit by
  // digit. 10^38 - 1 is below 2^128, about 3.4 * 10^38, so the loop cannot overflow.
  unsigned __int128 nines = 0;
  for (int i = 0; i < 38; ++i) nines = nines * 10 + 9;
  const std::string k12345 = Numeric(5, 2, 1, 12345);
  // The scale places the point: 12345 with scale 2 is 123.45, with scale 5 it needs a leading
  // "0.", and with scale 7 two more zeros, 0.0012345. A scale of -2 multiplies by 100 and gives
  // 1234500. Integer targets cut the fraction, so 123.45 gives 123. The varchar row passes a
  // buffer length of 0 and still succeeds, because the size of the structure is fixed by its type.
  const ParamCase cases[] = {
      {"decimal", SQL_C_NUMERIC, SQL_DECIMAL, k12345, 19, "123.45"},
      {"negative", SQL_C_NUMERIC, SQL_DECIMAL, Numeric(5, 2, 0, 12345), 19,
       "-123.45"},
      {"scale 5", SQL_C_NUMERIC, SQL_DECIMAL, Numeric(5, 5, 1, 12345), 19,
       "0.12345"},
      {"scale 7", SQL_C_NUMERIC, SQL_DECIMAL, Numeric(5, 7, 1, 12345), 19,
       "0.0012345"},
      {"scale 0", SQL_C_NUMERIC, SQL_NUMERIC, Numeric(5, 0, 1, 12345), 19,
       "12345"},
      {"negative scale", SQL_C_NUMERIC, SQL_NUMERIC, Numeric(5, -2, 1, 12345),
       19, "1234500"},
      {"negative scale as integer", SQL_C_NUMERIC, SQL_INTEGER,
       Numeric(5, -2, 0, 12345), 19, "-1234500"},
      {"varchar, no length check", SQL_C_NUMERIC, SQL_VARCHAR, k12345, 19,
       "123.45", false, 0},
      {"wvarchar", SQL_C_NUMERIC, SQL_WVARCHAR, k12345, 19, "123.45"},
      {"as integer", SQL_C_NUMERIC, SQL_INTEGER, k12345, 19, "123"},
      {"as double", SQL_C_NUMERIC, SQL_DOUBLE, k12345, 19, "123.45"},
      {"as tinyint", SQL_C_NUMERIC, SQL_TINYINT, k12345, 19, "123"},
      {"300 as tinyint", SQL_C_NUMERIC, SQL_TINYINT, Numeric(3, 0, 1, 300), 19,
       "22003", kFails},
      {"40000 as smallint", SQL_C_NUMERIC, SQL_SMALLINT,
       Numeric(5, 0, 1, 40000), 19, "22003", kFails},
      {"3e9 as integer", SQL_C_NUMERIC, SQL_INTEGER,
       Numeric(10, 0, 1, 3000000000u), 19, "22003", kFails},
      {"2^53 + 1 as bigint", SQL_C_NUMERIC, SQL_BIGINT,
       Numeric(16, 0, 1, k2p53 + 1), 19, "9007199254740993"},
      {"2^53 + 1 as numeric", SQL_C_NUMERIC, SQL_NUMERIC,
       Numeric(16, 0, 1, k2p53 + 1), 19, "9007199254740993"},
      {"-2^63 as bigint", SQL_C_NUMERIC, SQL_BIGINT,
       Numeric(19, 0, 0, static_cast<unsigned __int128>(1) << 63), 19,
       "-9223372036854775808"},
      {"2^63 as bigint", SQL_C_NUMERIC, SQL_BIGINT,
       Numeric(19, 0, 1, static_cast<unsigned __int128>(1) << 63), 19, "22003",
       kFails},
      {"38 digits", SQL_C_NUMERIC, SQL_NUMERIC, Numeric(38, 0, 1, nines), 19,
       "99999999999999999999999999999999999999"},
      {"2^64 + 1", SQL_C_NUMERIC, SQL_DECIMAL, Numeric(20, 0, 1, k2p64 + 1), 19,
       "18446744073709551617"},
      {"2^64 + 1 as bigint", SQL_C_NUMERIC, SQL_BIGINT,
       Numeric(20, 0, 1, k2p64 + 1), 19, "22003", kFails},
      {"precision 0 keeps the value", SQL_C_NUMERIC, SQL_INTEGER,
       Numeric(0, 0, 1, 5), 19, "5"},
      {"bit 1", SQL_C_NUMERIC, SQL_BIT, Numeric(1, 0, 1, 1), 19, "1"},
      {"bit 2", SQL_C_NUMERIC, SQL_BIT, Numeric(1, 0, 1, 2), 19, "22003",
       kFails},
      {"5 as day", SQL_C_NUMERIC, SQL_INTERVAL_DAY, Numeric(1, 0, 1, 5), 19,
       "0-0 5 0:0:0"},
      {"-3 as day", SQL_C_NUMERIC, SQL_INTERVAL_DAY, Numeric(1, 0, 0, 3), 19,
       "0-0 -3 0:0:0"},
      {"2.7 as hour", SQL_C_NUMERIC, SQL_INTERVAL_HOUR, Numeric(2, 1, 1, 27),
       19, "0-0 0 2:0:0"},
      {"2^32 as day", SQL_C_NUMERIC, SQL_INTERVAL_DAY,
       Numeric(10, 0, 1, static_cast<unsigned __int128>(1) << 32), 19, "22015",
       kFails},
      {"5 as day to hour", SQL_C_NUMERIC, SQL_INTERVAL_DAY_TO_HOUR,
       Numeric(1, 0, 1, 5), 19, "HY000", kFails, kOwnSize, kUnsupported},
      {"as date", SQL_C_NUMERIC, SQL_TYPE_DATE, k12345, 19, "HY000", kFails},
      {"sign 7", SQL_C_NUMERIC, SQL_DECIMAL, Numeric(5, 2, 7, 12345), 19,
       "22018", kFails, kOwnSize, kBadCast},
      {"sign 2 as integer", SQL_C_NUMERIC, SQL_INTEGER,
       Numeric(5, 2, 2, 12345), 19, "22018", kFails},
  };
  // The range of SQL_BIGINT is lopsided: a magnitude of 2^63 fits with a minus sign and gives
  // 22003 without one. Single-field intervals take the whole part, so 2.7 as hours gives 2, and
  // 2^32 days gives 22015, one more than a 32-bit field holds. An interval of two fields cannot be
  // made from one number and is unsupported. Signs other than 0 and 1 are refused with 22018,
  // whatever the target.
  for (const ParamCase& c : cases) Check(c);
}

// The SQLSTATE for an impossible field depends on the C type: date and timestamp structures give
// 22008, time structures 22007. The same impossible date written as text gives 22007 in the
// character table, so the codes cannot be swapped freely.
TEST(ParameterConversionTest, DatesTimesAndTimestamps) {
  // A date turned into a timestamp gets midnight, and the year is padded to four digits, so year 5
  // gives "0005-01-05". February 29 is accepted for 2024 and refused for 2023. The check comes
  // before the choice of output: February 30 fails even when only text is asked for.
  const ParamCase cases[] = {
      {"date", SQL_C_TYPE_DATE, SQL_TYPE_DATE, Date(2024, 1, 5), 6,
       "2024-01-05"},
      {"date as wvarchar", SQL_C_TYPE_DATE, SQL_WVARCHAR, Date(2024, 1, 5), 6,
       "2024-01-05"},
      {"date as timestamp", SQL_C_TYPE_DATE, SQL_TYPE_TIMESTAMP,
       Date(2024, 1, 5), 6, "2024-01-05 00:00:00"},
      {"date as time", SQL_C_TYPE_DATE, SQL_TYPE_TIME, Date(2024, 1, 5), 6,
       "HY000", kFails, kOwnSize, kUnsupported},
      {"month 13", SQL_C_TYPE_DATE, SQL_TYPE_DATE, Date(2024, 13, 5), 6,
       "22008", kFails, kOwnSize, "Datetime field overflow"},
      {"february 30", SQL_C_TYPE_DATE, SQL_TYPE_DATE, Date(2024, 2, 30), 6,
       "22008", kFails},
      {"no leap day", SQL_C_TYPE_DATE, SQL_VARCHAR, Date(2023, 2, 29), 6,
       "22008", kFails},
      {"leap day", SQL_C_TYPE_DATE, SQL_TYPE_DATE, Date(2024, 2, 29), 6,
       "2024-02-29"},
      {"april 31", SQL_C_TYPE_DATE, SQL_TYPE_TIMESTAMP, Date(2024, 4, 31), 6,
       "22008", kFails},
      {"year 5", SQL_C_TYPE_DATE, SQL_TYPE_DATE, Date(5, 1, 5), 6,
       "0005-01-05"},
      {"time", SQL_C_TYPE_TIME, SQL_TYPE_TIME, Time(23, 59, 59), 6,
       "23:59:59"},
      {"hour 24", SQL_C_TYPE_TIME, SQL_TYPE_TIME, Time(24, 0, 0), 6, "22007",
       kFails, kOwnSize, "Invalid datetime format"},
      {"no field of the time in range", SQL_C_TYPE_TIME, SQL_TYPE_TIME,
       Time(25, 61, 61), 6, "22007", kFails, kOwnSize,
       "Invalid datetime format"},
      {"time as timestamp", SQL_C_TYPE_TIME, SQL_TYPE_TIMESTAMP,
       Time(10, 0, 0), 6, "HY000", kFails},
      {"timestamp", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, Timestamp(0), 16,
       "2024-01-05 10:20:30"},
      {"half a second in ns", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
       Timestamp(500000000), 16, "2024-01-05 10:20:30.500000"},
      {"one microsecond in ns", SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR,
       Timestamp(1000), 16, "2024-01-05 10:20:30.000001"},
      {"fraction of a second too many", SQL_C_TYPE_TIMESTAMP,
       SQL_TYPE_TIMESTAMP, Timestamp(1000000000), 16, "22008", kFails, kOwnSize,
       "Datetime field overflow"},
      {"fraction of two seconds", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
       Timestamp(2000000000), 16, "22008", kFails},
      {"timestamp february 30", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
       Timestamp(0, 2, 30), 16, "22008", kFails, kOwnSize,
       "Datetime field overflow"},
      {"timestamp february 30 as date", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_DATE,
       Timestamp(0, 2, 30), 16, "22008", kFails},
      {"timestamp hour 24", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
       Timestamp(0, 1, 5, 24), 16, "22008", kFails},
      {"no indicator", SQL_C_TYPE_TIMESTAMP, SQL_TIMESTAMP, Timestamp(0),
       kNoIndicator, "2024-01-05 10:20:30"},
      {"null target", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, "", 16, "HY009",
       kFails},
      {"timestamp as date", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_DATE, Timestamp(7),
       16, "2024-01-05"},
      {"timestamp as time", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIME, Timestamp(7),
       16, "10:20:30"},
      {"timestamp as integer", SQL_C_TYPE_TIMESTAMP, SQL_INTEGER, Timestamp(0),
       16, "HY000", kFails},
  };
  // A zero fraction is left out, and others are shown as six digits of microseconds: 500000000 ns
  // gives ".500000" and 1000 ns gives ".000001". A fraction of 1000000000 ns or more is refused
  // instead of being carried into the seconds. Timestamp(7) has a fraction below one microsecond,
  // and the date and time rows that use it expect no trace of it.
  for (const ParamCase& c : cases) Check(c);
}

// The expected texts have the form years-months, days, then hours:minutes:seconds, with unused
// fields written as 0 and no padding. The minus sign goes on each part that is not zero: a
// negative 1 day 2:3:4 reads "0-0 -1 -2:3:4", but a negative 3 days reads "0-0 -3 0:0:0".
TEST(ParameterConversionTest, Intervals) {
  // One day, 2 hours, 3 minutes and 4 seconds, shared by the rows that vary only the SQL type.
  const std::string day_second = Interval(SQL_IS_DAY_TO_SECOND, false, 1, 2, 3, 4);
  // Fractions are nanoseconds in nine digits, so 5 gives ".000000005". An interval target must
  // have the same kind as the structure, hence the refusal of day to second as SQL_INTERVAL_DAY.
  // Number targets need a single field: 3 years gives "3" as an integer, while day to second gives
  // 07006.
  const ParamCase cases[] = {
      {"day to second", SQL_C_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_DAY_TO_SECOND,
       day_second, 28, "0-0 1 2:3:4"},
      {"with nanoseconds", SQL_C_INTERVAL_DAY_TO_SECOND,
       SQL_INTERVAL_DAY_TO_SECOND,
       Interval(SQL_IS_DAY_TO_SECOND, false, 1, 2, 3, 4, 5), 28,
       "0-0 1 2:3:4.000000005"},
      {"as varchar", SQL_C_INTERVAL_DAY_TO_SECOND, SQL_VARCHAR, day_second, 28,
       "0-0 1 2:3:4"},
      {"negative", SQL_C_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_DAY_TO_SECOND,
       Interval(SQL_IS_DAY_TO_SECOND, true, 1, 2, 3, 4), 28, "0-0 -1 -2:3:4"},
      {"kind mismatch", SQL_C_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_DAY,
       day_second, 28, "HY000", kFails, kOwnSize, "Invalid Day Interval value"},
      {"several fields as integer", SQL_C_INTERVAL_DAY_TO_SECOND, SQL_INTEGER,
       day_second, 28, "07006", kFails, kOwnSize,
       "Interval precision was not a single field"},
      {"year as integer", SQL_C_INTERVAL_YEAR, SQL_INTEGER,
       Interval(SQL_IS_YEAR, false, 3), 28, "3"},
      {"negative year as numeric", SQL_C_INTERVAL_YEAR, SQL_NUMERIC,
       Interval(SQL_IS_YEAR, true, 3), 28, "-3"},
      {"year", SQL_C_INTERVAL_YEAR, SQL_INTERVAL_YEAR,
       Interval(SQL_IS_YEAR, false, 3), 28, "3-0 0 0:0:0"},
      {"negative day", SQL_C_INTERVAL_DAY, SQL_INTERVAL_DAY,
       Interval(SQL_IS_DAY, true, 3), 28, "0-0 -3 0:0:0"},
      {"unknown kind", SQL_C_INTERVAL_DAY, SQL_VARCHAR, Interval(99, false, 3),
       28, "Unknown interval type"},
      {"as double", SQL_C_INTERVAL_DAY, SQL_DOUBLE,
       Interval(SQL_IS_DAY, false, 3), 28, "HY000", kFails, kOwnSize,
       kUnsupported},
  };
  for (const ParamCase& c : cases) Check(c);
}

TEST(ParameterConversionTest, SingleFieldIntervalTexts) {
  // Only the minutes are filled, which shows that the magnitude lands in the field named by the
  // SQL type and the others stay 0.
  auto text = ParseIntervalToBuffer(SQL_INTERVAL_MINUTE, 7, SQL_FALSE);
  // Stops the test before the dereference below, which needs a successful result.
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "0-0 0 0:7:0");
  // Day to hour has two fields, so a single magnitude does not describe it.
  auto refused = ParseIntervalToBuffer(SQL_INTERVAL_DAY_TO_HOUR, 7, SQL_FALSE);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.record()->message, "invalid single-field interval type");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
