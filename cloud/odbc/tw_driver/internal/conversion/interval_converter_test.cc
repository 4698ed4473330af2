// INTERVAL cells: text, numbers with their sign, and intervals of the kind
// the application asks for.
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

// Each cell holds the interval as text, so number and interval rows depend on it being parsed,
// while text and binary rows take the characters as they stand.
DSValue T(const char* text) { return DSValue::FromText(text); }

// An interval structure's bytes: kind, sign, then the five day-time fields
// (or year and month for year-month kinds).
std::string Interval(int kind, bool negative, std::uint32_t a,
                     std::uint32_t b = 0, std::uint32_t c = 0,
                     std::uint32_t d = 0, std::uint32_t e = 0) {
  SQL_INTERVAL_STRUCT v;
  // The expected bytes cover the whole structure, including the padding after the sign and the
  // fields a kind does not use, so all of it must start as zero. The 28 in the interval rows is
  // this size: 4 bytes of kind, 2 of sign, 2 of padding and 20 of fields.
  std::memset(&v, 0, sizeof(v));
  v.interval_type = static_cast<SQLINTERVAL>(kind);
  v.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
  // The kind picks the arm of the union. Day-time arguments are positional from the day on, so an
  // HOUR value of 120 is written as a = 0, b = 120. For year-month kinds c, d and e are ignored.
  if (kind == SQL_IS_YEAR || kind == SQL_IS_MONTH ||
      kind == SQL_IS_YEAR_TO_MONTH) {
    v.intval.year_month.year = a;
    v.intval.year_month.month = b;
  } else {
    v.intval.day_second = {a, b, c, d, e};
  }
  return Bytes(v);
}

// ODBC writes the sign of a numeric as 1 for positive and 0 for negative, with the magnitude kept
// apart, so -5 is Numeric(0, 5). The scale stays 0, as only whole numbers are expected here.
std::string Numeric(int sign, unsigned magnitude) {
  SQL_NUMERIC_STRUCT n{};
  n.precision = 10;
  n.sign = static_cast<SQLCHAR>(sign);
  SetNumericMagnitude(n, magnitude);
  return Bytes(n);
}

// Rows that succeed or are merely cut (01004) expect the full length of the value, not the length
// delivered. Rows that fail expect kUnset, the length left unwritten.
TEST(IntervalConverterTest, TextAndNumbers) {
  // These counts set the buffer limits below. With the terminator the text needs 12 bytes; 11
  // bytes cut it to 10 characters with 01004; 6 bytes, no more than the digit count, give 22003.
  // Wide buffers count bytes at two per character: 16 hold 7 characters and a terminator, and 12
  // hold only 6 units and are refused.
  const DSValue five = T("0-0 5 0:0:0");  // 11 characters, 6 digits
  const DSValue minus = T("0-0 -5 0:0:0");
  // 200 lies between the signed 8-bit maximum of 127 and the unsigned one of 255, so the same cell
  // must fail as STINYINT and pass as UTINYINT.
  const DSValue many = T("0-0 200 0:0:0");
  // A number comes only from an interval with a single non-zero field. Two fields, both halves or
  // the zero interval give 07006, as no one field can stand for the value, whereas text that does
  // not parse gives HY000. A negative value is refused with 22003 by the unsigned types.
  const ConversionCase cases[] = {
      {"whole", five, SQL_C_CHAR, 20, Terminated("0-0 5 0:0:0"), 11, ""},
      {"n + 1", five, SQL_C_CHAR, 12, Terminated("0-0 5 0:0:0"), 11, ""},
      {"n: cut, full length", five, SQL_C_CHAR, 11, Terminated("0-0 5 0:0:"),
       11, "01004"},
      {"not above the digits", five, SQL_C_CHAR, 6,
       std::string("Y-M D\0", 6), kUnset, "22003"},
      {"wide whole", five, SQL_C_WCHAR, 24, Wide(u"0-0 5 0:0:0"), 22, ""},
      {"wide cut", five, SQL_C_WCHAR, 16, Wide(u"0-0 5 0"), 22, "01004"},
      {"wide too small", five, SQL_C_WCHAR, 12, "", kUnset, "22003"},
      {"SBIGINT", five, SQL_C_SBIGINT, 8, Bytes(std::int64_t{5}), 8, ""},
      {"negative SBIGINT", minus, SQL_C_SBIGINT, 8, Bytes(std::int64_t{-5}), 8,
       ""},
      {"ULONG", five, SQL_C_ULONG, 4, Bytes(std::uint32_t{5}), 4, ""},
      {"negative ULONG", minus, SQL_C_ULONG, 4, "", kUnset, "22003"},
      {"NUMERIC", five, SQL_C_NUMERIC, 19, Numeric(1, 5), 19, ""},
      {"negative NUMERIC", minus, SQL_C_NUMERIC, 19, Numeric(0, 5), 19, ""},
      {"negative STINYINT", minus, SQL_C_STINYINT, 1, Bytes(std::int8_t{-5}), 1,
       ""},
      {"negative UTINYINT", minus, SQL_C_UTINYINT, 1, "", kUnset, "22003"},
      {"200 STINYINT", many, SQL_C_STINYINT, 1, "", kUnset, "22003",
       "Data truncated"},
      {"200 UTINYINT", many, SQL_C_UTINYINT, 1, Bytes(std::uint8_t{200}), 1, ""},
      {"negative SSHORT", minus, SQL_C_SSHORT, 2, Bytes(std::int16_t{-5}), 2, ""},
      {"USHORT", many, SQL_C_USHORT, 2, Bytes(std::uint16_t{200}), 2, ""},
      {"several fields", T("1-2 0 0:0:0"), SQL_C_SBIGINT, 8, "", kUnset,
       "07006"},
      {"zero interval", T("0-0 0 0:0:0"), SQL_C_SBIGINT, 8, "", kUnset, "07006"},
      {"DAY_TO_HOUR to SSHORT", T("0-0 1 2:0:0"), SQL_C_SSHORT, 2, "", kUnset,
       "07006"},
      // Text is the cell as stored, parsed or not.
      {"both halves as text", T("1-2 3 4:5:6.5"), SQL_C_CHAR, 20,
       Terminated("1-2 3 4:5:6.5"), 13, ""},
      {"both halves as wide", T("1-2 3 4:5:6.5"), SQL_C_WCHAR, 40,
       Wide(u"1-2 3 4:5:6.5"), 26, ""},
      {"text that is no interval", T("abc"), SQL_C_CHAR, 20, Terminated("abc"),
       3, ""},
      {"both halves as a number", T("1-2 3 4:5:6.5"), SQL_C_SBIGINT, 8, "",
       kUnset, "07006"},
      {"bad text as a number", T("abc"), SQL_C_SBIGINT, 8, "", kUnset, "HY000",
       "Invalid interval string format"},
      {"SLONG unsupported", five, SQL_C_SLONG, 4, "", kUnset, "HY000"},
      // As bytes the value is its text, exactly, never terminated.
      {"as bytes", T("1-2 3 4:5:6.5"), SQL_C_BINARY, 40, "1-2 3 4:5:6.5", 13,
       ""},
      {"as bytes, exact fit", T("1-2 3 4:5:6.5"), SQL_C_BINARY, 13,
       "1-2 3 4:5:6.5", 13, ""},
      {"as bytes, one short", T("1-2 3 4:5:6.5"), SQL_C_BINARY, 12,
       "1-2 3 4:5:6.", 13, "01004"},
  };
  for (const ConversionCase& c : cases) {
    ExpectConversion(&ConvertFromIntervalDSValue, c);
  }
}

// A row ending in 01S07 still expects a written structure, because truncation is only a warning;
// the error rows expect no bytes and an unset length. The both-halves cell gives 22015 here, not
// the 07006 it gives as a number.
TEST(IntervalConverterTest, IntervalsOfTheRequestedKind) {
  // Larger fields are carried into the leading one: 1 day 2 hours becomes 26 hours, minus 2 days
  // becomes 2880 minutes with the sign set, and 1 year 6 months becomes 18 months. 4294967295
  // hours fit their own field, but sixty times as many minutes do not, hence 22015. Half a second
  // is kept as 500000000 by kinds that end in seconds and dropped by MINUTE.
  const ConversionCase cases[] = {
      {"DAY 5 as HOUR", T("0-0 5 0:0:0"), SQL_C_INTERVAL_HOUR, 28,
       Interval(SQL_IS_HOUR, false, 0, 120), 28, ""},
      {"as its own kind", T("0-0 5 0:0:0"), SQL_C_INTERVAL_DAY, 28,
       Interval(SQL_IS_DAY, false, 5), 28, ""},
      {"days carried into hours", T("0-0 1 2:3:4.5"),
       SQL_C_INTERVAL_HOUR_TO_SECOND, 28,
       Interval(SQL_IS_HOUR_TO_SECOND, false, 0, 26, 3, 4, 500000000), 28, ""},
      {"negative kept", T("0-0 -1 -2:3:4"), SQL_C_INTERVAL_DAY_TO_SECOND, 28,
       Interval(SQL_IS_DAY_TO_SECOND, true, 1, 2, 3, 4), 28, ""},
      {"negative DAY as MINUTE", T("0-0 -2 0:0:0"), SQL_C_INTERVAL_MINUTE, 28,
       Interval(SQL_IS_MINUTE, true, 0, 0, 2880), 28, ""},
      {"dropped trailing field", T("0-0 1 2:3:4"), SQL_C_INTERVAL_DAY, 28,
       Interval(SQL_IS_DAY, false, 1), 28, "01S07"},
      {"dropped fraction", T("0-0 0 0:0:4.5"), SQL_C_INTERVAL_MINUTE_TO_SECOND,
       28, Interval(SQL_IS_MINUTE_TO_SECOND, false, 0, 0, 0, 4, 500000000), 28,
       ""},
      {"fraction cut", T("0-0 0 0:1:4.5"), SQL_C_INTERVAL_MINUTE, 28,
       Interval(SQL_IS_MINUTE, false, 0, 0, 1), 28, "01S07"},
      {"years as months", T("-1-6 0 0:0:0"), SQL_C_INTERVAL_MONTH, 28,
       Interval(SQL_IS_MONTH, true, 0, 18), 28, ""},
      {"months as years", T("0-18 0 0:0:0"), SQL_C_INTERVAL_YEAR, 28,
       Interval(SQL_IS_YEAR, false, 1), 28, "01S07"},
      {"year-month as day", T("1-0 0 0:0:0"), SQL_C_INTERVAL_DAY, 28, "", kUnset,
       "07006"},
      {"day as month", T("0-0 1 0:0:0"), SQL_C_INTERVAL_MONTH, 28, "", kUnset,
       "07006"},
      {"past 32 bits", T("0-0 0 4294967295:0:0"), SQL_C_INTERVAL_MINUTE, 28, "",
       kUnset, "22015"},
      {"zero interval", T("0-0 0 0:0:0"), SQL_C_INTERVAL_HOUR_TO_MINUTE, 28,
       Interval(SQL_IS_HOUR_TO_MINUTE, false, 0), 28, ""},
      {"both halves", T("1-2 3 4:5:6.5"), SQL_C_INTERVAL_DAY_TO_SECOND, 28, "",
       kUnset, "22015", "Interval field overflow"},
      {"both halves as year to month", T("1-2 3 4:5:6.5"),
       SQL_C_INTERVAL_YEAR_TO_MONTH, 28, "", kUnset, "22015"},
      {"opposite signs", T("0-0 5 -1:0:0"), SQL_C_INTERVAL_DAY_TO_HOUR, 28, "",
       kUnset, "22015"},
  };
  for (const ConversionCase& c : cases) {
    // Text, numbers and intervals share this one entry point, and the C type in the row selects
    // the conversion.
    ExpectConversion(&ConvertFromIntervalDSValue, c);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
