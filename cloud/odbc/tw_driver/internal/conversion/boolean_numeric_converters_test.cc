// BOOL, NUMERIC and BIGNUMERIC cells.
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

using U128 = unsigned __int128;

DSValue T(const std::string& text) { return DSValue::FromText(text); }

// Packs the 19 bytes an SQL_NUMERIC_STRUCT row expects. The sign follows ODBC, 1 for zero and
// above and 0 for negative, so -300 is sign 0 with magnitude 300. The magnitude is the value
// without its decimal point: 12.5 would be scale 1, magnitude 125.
std::string Numeric(int precision, int scale, int sign, U128 magnitude) {
  // Zeroing first keeps every byte of the structure determinate, since the whole of it becomes the
  // expected string.
  SQL_NUMERIC_STRUCT n{};
  n.precision = static_cast<SQLCHAR>(precision);
  n.scale = static_cast<SQLSCHAR>(scale);
  n.sign = static_cast<SQLCHAR>(sign);
  SetNumericMagnitude(n, magnitude);
  return Bytes(n);
}

// Packs the 28 bytes an interval row expects. The value is a magnitude, with the sign held apart:
// -3 years is negative = true, value = 3.
std::string Interval(int kind, bool negative, std::uint32_t value) {
  SQL_INTERVAL_STRUCT v;
  // Clears the padding after interval_sign and the union members the switch leaves alone;
  // otherwise the 28 bytes would hold indeterminate values.
  std::memset(&v, 0, sizeof(v));
  v.interval_type = static_cast<SQLINTERVAL>(kind);
  v.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
  // Each kind stores its number at a different place in the union. A kind without its own case
  // lands in the seconds field, so a row for another unit, such as minutes, needs a case here
  // first.
  switch (kind) {
    case SQL_IS_YEAR: v.intval.year_month.year = value; break;
    case SQL_IS_HOUR: v.intval.day_second.hour = value; break;
    default: v.intval.day_second.second = value; break;
  }
  return Bytes(v);
}

// Pins how a boolean cell comes out as text, number, bit or raw byte, and which requests are
// refused.
TEST(BooleanConverterTest, Values) {
  // Columns are label, cell, C type, buffer length, expected bytes, expected length, SQLSTATE and,
  // in some rows, the message. Buffer lengths count bytes even for wide text: "false" needs (5 +
  // 1) * 2 = 12, and with 10 only "fals" and its terminator fit while the reported length stays
  // 10.
  const ConversionCase cases[] = {
      {"n + 1", T("true"), SQL_C_CHAR, 5, Terminated("true"), 4, ""},
      {"n", T("true"), SQL_C_CHAR, 4, Terminated("tru"), 4, "01004"},
      {"wide n + 1", T("false"), SQL_C_WCHAR, 12, Wide(u"false"), 10, ""},
      {"wide n", T("false"), SQL_C_WCHAR, 10, Wide(u"fals"), 10, "01004"},
      {"false NUMERIC has sign 1", T("false"), SQL_C_NUMERIC, 19,
       Numeric(1, 0, 1, 0), 19, ""},
      {"true NUMERIC", T("true"), SQL_C_NUMERIC, 19, Numeric(1, 0, 1, 1), 19, ""},
      {"DOUBLE", T("false"), SQL_C_DOUBLE, 8, Bytes(0.0), 8, ""},
      {"SLONG", T("true"), SQL_C_SLONG, 4, Bytes(std::int32_t{1}), 4, ""},
      {"UBIGINT", T("true"), SQL_C_UBIGINT, 8, Bytes(std::uint64_t{1}), 8, ""},
      {"BIT", T("true"), SQL_C_BIT, 1, "\x01", 1, ""},
      {"TINYINT", T("false"), SQL_C_TINYINT, 1, std::string(1, '\0'), 1, ""},
      {"BINARY", T("true"), SQL_C_BINARY, 1, "\x01", 1, ""},
      {"BINARY 0", T("true"), SQL_C_BINARY, 0, "", 1, "01004"},
      {"date unsupported", T("true"), SQL_C_TYPE_DATE, 6, "", kUnset, "HY000",
       "Conversion is unsupported"},
      {"negative length", T("true"), SQL_C_CHAR, -1, "", kUnset, "HY090"},
      // An empty cell copies nothing (its bytes have no storage at all).
      {"empty cell", DSValue(), SQL_C_CHAR, 1, Terminated(""), 0, ""},
  };
  // The label is what tells a failing row from its neighbours, so keep labels distinct within a
  // table.
  for (const ConversionCase& c : cases) {
    ExpectConversion(&ConvertFromBooleanDSValue, c);
  }
}

// Pins numeric cells against text cuts, integer ranges, 128-bit magnitudes, intervals and input
// that is no number.
TEST(NumericConverterTest, Values) {
  // The widest integer the NUMERIC rows accept. The "39 digits" row puts one more 9 in front and
  // expects 22003.
  const std::string digits38(38, '9');
  // C++ has no 128-bit integer literal, so 10^38 - 1 is computed. It stays below 2^128, about 3.4
  // * 10^38, so nothing wraps.
  const U128 max38 = [] {
    U128 v = 0;
    for (int i = 0; i < 38; ++i) v = v * 10 + 9;
    return v;
  }();
  // Text may lose fraction digits but never integer digits: "123.45" in 4 bytes gives "123" with
  // 01004, in 3 bytes 22003. The value 9007199254740993 is 2^53 + 1, which a double cannot hold,
  // so that row fails if the conversion passes through one. The NUMERIC row past 2^64 has scale 1,
  // hence its magnitude (2^64 + 1) * 10 + 5.
  const ConversionCase cases[] = {
      {"text n + 1", T("123.45"), SQL_C_CHAR, 7, Terminated("123.45"), 6, ""},
      {"text n", T("123.45"), SQL_C_CHAR, 6, Terminated("123.4"), 6, "01004"},
      {"text cut to the point", T("123.45"), SQL_C_CHAR, 4, Terminated("123"),
       6, "01004"},
      {"text without room for the integer digits", T("123.45"), SQL_C_CHAR, 3,
       "", kUnset, "22003"},
      {"wide n + 1", T("-1.5"), SQL_C_WCHAR, 10, Wide(u"-1.5"), 8, ""},
      {"wide n: cut in the fraction", T("-1.5"), SQL_C_WCHAR, 8, Wide(u"-1."),
       8, "01004"},
      {"wide without room for the sign and digits", T("-1234.5"), SQL_C_WCHAR,
       10, "", kUnset, "22003"},
      {"exponent forms are not cut", T("1e-5"), SQL_C_CHAR, 4, "", kUnset,
       "22003"},
      {"SLONG", T("123.45"), SQL_C_SLONG, 4, Bytes(std::int32_t{123}), 4,
       "01S07"},
      {"SBIGINT", T("123.45"), SQL_C_SBIGINT, 8, Bytes(std::int64_t{123}), 8, ""},
      {"SBIGINT above 2^53", T("9007199254740993"), SQL_C_SBIGINT, 8,
       Bytes(std::int64_t{9007199254740993}), 8, ""},
      {"BIT", T("123.45"), SQL_C_BIT, 1, "", kUnset, "22003"},
      {"UBIGINT negative", T("-1"), SQL_C_UBIGINT, 8, "", kUnset, "22003",
       "Negative value cannot be stored in unsigned type"},
      {"UTINYINT range", T("1000"), SQL_C_UTINYINT, 1, "", kUnset, "22003"},
      {"TINYINT negative", T("-5"), SQL_C_TINYINT, 1, Bytes(std::int8_t{-5}), 1,
       ""},
      {"NUMERIC 38 digits", T(digits38), SQL_C_NUMERIC, 19,
       Numeric(38, 0, 1, max38), 19, ""},
      {"NUMERIC above 2^64", T("18446744073709551617.5"), SQL_C_NUMERIC, 19,
       Numeric(21, 1, 1, (((U128)1 << 64) + 1) * 10 + 5), 19, ""},
      {"NUMERIC 39 digits", T("9" + digits38), SQL_C_NUMERIC, 19, "", kUnset,
       "22003"},
      {"BINARY is the numeric structure", T("-300"), SQL_C_BINARY, 19,
       Numeric(3, 0, 0, 300), 19, ""},
      {"BINARY too small", T("-300"), SQL_C_BINARY, 18, "", kUnset, "22003",
       "Buffer too small for binary data"},
      {"HOUR", T("7"), SQL_C_INTERVAL_HOUR, 28, Interval(SQL_IS_HOUR, false, 7),
       28, ""},
      {"negative YEAR", T("-3"), SQL_C_INTERVAL_YEAR, 28,
       Interval(SQL_IS_YEAR, true, 3), 28, ""},
      {"SECOND past 32 bits", T("5000000000"), SQL_C_INTERVAL_SECOND, 28, "",
       kUnset, "22015"},
      {"not a number", T("abc"), SQL_C_DOUBLE, 8, "", kUnset, "22018",
       "Invalid character value for cast"},
      {"DAY_TO_HOUR unsupported", T("1"), SQL_C_INTERVAL_DAY_TO_HOUR, 28, "",
       kUnset, "HY000"},
      {"date unsupported", T("1"), SQL_C_TYPE_DATE, 6, "", kUnset, "HY000"},
  };
  for (const ConversionCase& c : cases) {
    ExpectConversion(&ConvertFromNumericDSValue, c);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
