// INT64 and FLOAT64 cells into every C type the arithmetic converter takes.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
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

// Builds a cell that holds the integer's object form, which is what the INT64 converter reads
// back; F does the same for a double.
DSValue I(std::int64_t v) { return DSValue::FromObject(v); }
DSValue F(double v) { return DSValue::FromObject(v); }

// The expected bytes of a numeric structure with scale 0. The sign follows ODBC, 1 for positive
// and 0 for negative, so a value of -300 is written as Numeric(19, 0, 300).
std::string Numeric(int precision, int sign, unsigned __int128 magnitude) {
  // Zeroed first, because the structure is compared as bytes and unused value bytes must match.
  SQL_NUMERIC_STRUCT n{};
  n.precision = static_cast<SQLCHAR>(precision);
  n.scale = 0;
  n.sign = static_cast<SQLCHAR>(sign);
  SetNumericMagnitude(n, magnitude);
  return Bytes(n);
}

TEST(ArithmeticConverterTest, Float64) {
  // A power of two is exact as a double. 2^63 is one above the highest int64 and its negative is
  // exactly the lowest, so the pair tests both edges.
  const double two63 = std::ldexp(1.0, 63);
  // A row gives the label, the cell, the C type, the buffer length in bytes, the expected bytes
  // and length, the state and, in one row, the message. An empty byte string with kUnset marks a
  // conversion that stores nothing. "0.1 into 3 bytes" differs from the other "22003" rows: the
  // cut text "0." and the full length 3 are still there.
  const ConversionCase cases[] = {
      {"0.1 shortest text", F(0.1), SQL_C_CHAR, 4, Terminated("0.1"), 3, ""},
      {"0.1 into 3 bytes", F(0.1), SQL_C_CHAR, 3, Terminated("0."), 3, "22003"},
      {"1e-7", F(1e-7), SQL_C_CHAR, 6, Terminated("1e-07"), 5, ""},
      {"1e20", F(1e20), SQL_C_CHAR, 6, Terminated("1e+20"), 5, ""},
      {"DBL_MAX", F(DBL_MAX), SQL_C_CHAR, 24,
       Terminated("1.7976931348623157e+308"), 23, ""},
      {"-2.5", F(-2.5), SQL_C_CHAR, 5, Terminated("-2.5"), 4, ""},
      {"wide fits", F(2.5), SQL_C_WCHAR, 8, Wide(u"2.5"), 6, ""},
      {"wide one short", F(2.5), SQL_C_WCHAR, 7, "", kUnset, "22003"},
      {"wide 0.1", F(0.1), SQL_C_WCHAR, 20, Wide(u"0.1"), 6, ""},
      {"2.5 to SLONG", F(2.5), SQL_C_SLONG, 4, Bytes(std::int32_t{2}), 4,
       "01S07"},
      {"-2.5 to LONG", F(-2.5), SQL_C_LONG, 4, Bytes(std::int32_t{-2}), 4,
       "01S07"},
      {"3.0 to SLONG", F(3.0), SQL_C_SLONG, 4, Bytes(std::int32_t{3}), 4, ""},
      {"3e9 to SLONG", F(3e9), SQL_C_SLONG, 4, "", kUnset, "22003"},
      {"3e9 to ULONG", F(3e9), SQL_C_ULONG, 4, Bytes(std::uint32_t{3000000000u}),
       4, ""},
      {"2^63 to SBIGINT", F(two63), SQL_C_SBIGINT, 8, "", kUnset, "22003"},
      {"-2^63 to SBIGINT", F(-two63), SQL_C_SBIGINT, 8,
       Bytes(std::numeric_limits<std::int64_t>::min()), 8, ""},
      {"2^63 to UBIGINT", F(two63), SQL_C_UBIGINT, 8,
       Bytes(std::uint64_t{1} << 63), 8, ""},
      {"-1 to UBIGINT", F(-1), SQL_C_UBIGINT, 8, "", kUnset, "22003"},
      {"70000 to SHORT", F(70000), SQL_C_SHORT, 2, "", kUnset, "22003"},
      {"65535 to USHORT", F(65535), SQL_C_USHORT, 2, Bytes(std::uint16_t{65535}),
       2, ""},
      {"1e39 to FLOAT", F(1e39), SQL_C_FLOAT, 4, "", kUnset, "22003"},
      {"1e38 to FLOAT", F(1e38), SQL_C_FLOAT, 4, Bytes(1e38f), 4, ""},
      {"DOUBLE", F(DBL_MAX), SQL_C_DOUBLE, 8, Bytes(DBL_MAX), 8, ""},
      {"0.5 to BIT", F(0.5), SQL_C_BIT, 1, "", kUnset, "22003"},
      {"1 to BIT", F(1), SQL_C_BIT, 1, "\x01", 1, ""},
      // Scale 0 drops the fraction, and says so.
      {"NUMERIC -12.9", F(-12.9), SQL_C_NUMERIC, 19, Numeric(19, 0, 12), 19,
       "01S07"},
      {"NUMERIC -0.0", F(-0.0), SQL_C_NUMERIC, 19, Numeric(19, 1, 0), 19, ""},
      {"NUMERIC 3e20 (above 2^64)", F(3e20), SQL_C_NUMERIC, 19,
       Numeric(21, 1, static_cast<unsigned __int128>(3e20)), 19, ""},
      {"NUMERIC 2^128", F(std::ldexp(1.0, 128)), SQL_C_NUMERIC, 19, "", kUnset,
       "22003"},
      {"NUMERIC NaN", F(std::nan("")), SQL_C_NUMERIC, 19, "", kUnset, "22003"},
      {"NUMERIC inf", F(INFINITY), SQL_C_NUMERIC, 19, "", kUnset, "22003"},
      {"TINYINT unsupported", F(1), SQL_C_TINYINT, 1, "", kUnset, "HY000",
       "Conversion is unsupported"},
      {"BINARY unsupported", F(1), SQL_C_BINARY, 8, "", kUnset, "HY000"},
      {"a malformed cell", DSValue::FromText("abc"), SQL_C_DOUBLE, 8, "", kUnset,
       "HY000"},
  };
  for (const ConversionCase& c : cases) {
    // Calls the converter through its public function, so the row also covers reading the cell, as
    // in the malformed one.
    ExpectConversion(&ConvertFromFloat64DSValue, c);
  }
}

// The text of a double reads back to the same double, narrow and wide.
TEST(ArithmeticConverterTest, Float64TextsRoundTrip) {
  // The values sit at the extremes of the type: the largest magnitudes with both signs, the
  // smallest normal and subnormal numbers, negative zero, and fractions that binary cannot hold
  // exactly.
  for (double v : {0.1, 1e-7, DBL_MAX, -DBL_MAX, DBL_MIN, 5e-324, 1e20, -0.0,
                   123456789.125, 1.0 / 3}) {
    // The longest text here, "-1.7976931348623157e+308", has 24 characters, so it fits with its
    // terminator: 25 bytes of 64 narrow, and 50 of 128 wide.
    testing::GuardedBuffer narrow(64);
    ASSERT_TRUE(ConvertFromFloat64DSValue(F(v), narrow.Application(SQL_C_CHAR))
                    .IsEmpty());
    // The length leaves out the terminator, so the prefix is exactly the number's text.
    const std::string text = narrow.Prefix(static_cast<std::size_t>(narrow.length()));
    auto back = ConvertToDouble(text);
    // An assertion, not an expectation, since the next line reads the value and there is none when
    // parsing failed.
    ASSERT_TRUE(back.ok()) << text;
    // Compared as bytes because -0.0 == 0.0 holds; only the bit pattern shows that the sign
    // survived.
    EXPECT_EQ(std::memcmp(&*back, &v, sizeof(v)), 0) << text;

    testing::GuardedBuffer wide(128);
    ASSERT_TRUE(ConvertFromFloat64DSValue(F(v), wide.Application(SQL_C_WCHAR))
                    .IsEmpty());
    // Number texts are ASCII, so widening the narrow text character by character gives the
    // expected UTF-16.
    EXPECT_EQ(wide.WideText(), std::u16string(text.begin(), text.end()));
    // Checks that neither write went outside its buffer, even though both reported success.
    EXPECT_TRUE(narrow.GuardsIntact());
    EXPECT_TRUE(wide.GuardsIntact());
  }
}

TEST(ArithmeticConverterTest, Int64) {
  // The two limits are the values where a careless conversion goes wrong: the highest would round
  // up to 2^63 as a double, and the lowest has no positive counterpart in the type.
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The text rows sit on either side of an exact fit: "12345" needs 6 bytes, and with 5 it leaves
  // "1234" and "22003". In wide form "-7" needs three units, or 6 bytes, and with 4 nothing is
  // written. The numeric row for the lowest value expects the magnitude 2^63, which is why the
  // helper takes an unsigned 128-bit number.
  const ConversionCase cases[] = {
      {"n + 1 fits", I(12345), SQL_C_CHAR, 6, Terminated("12345"), 5, ""},
      {"n does not", I(12345), SQL_C_CHAR, 5, Terminated("1234"), 5, "22003"},
      {"negative", I(-7), SQL_C_CHAR, 3, Terminated("-7"), 2, ""},
      {"wide", I(-7), SQL_C_WCHAR, 6, Wide(u"-7"), 4, ""},
      {"wide n", I(-7), SQL_C_WCHAR, 4, "", kUnset, "22003"},
      {"max to SBIGINT", I(kMax), SQL_C_SBIGINT, 8, Bytes(kMax), 8, ""},
      {"max to UBIGINT", I(kMax), SQL_C_UBIGINT, 8,
       Bytes(static_cast<std::uint64_t>(kMax)), 8, ""},
      {"-1 to UBIGINT", I(-1), SQL_C_UBIGINT, 8, "", kUnset, "22003"},
      {"-1 to USHORT", I(-1), SQL_C_USHORT, 2, "", kUnset, "22003"},
      {"70000 to SHORT", I(70000), SQL_C_SHORT, 2, "", kUnset, "22003"},
      {"-32768 to SSHORT", I(-32768), SQL_C_SSHORT, 2, Bytes(std::int16_t{-32768}),
       2, ""},
      {"2^31 to SLONG", I(2147483648LL), SQL_C_SLONG, 4, "", kUnset, "22003"},
      {"2^32-1 to ULONG", I(4294967295LL), SQL_C_ULONG, 4,
       Bytes(std::uint32_t{4294967295u}), 4, ""},
      {"FLOAT", I(3), SQL_C_FLOAT, 4, Bytes(3.0f), 4, ""},
      {"DOUBLE", I(-3), SQL_C_DOUBLE, 8, Bytes(-3.0), 8, ""},
      {"BIT 1", I(1), SQL_C_BIT, 1, "\x01", 1, ""},
      {"BIT 0", I(0), SQL_C_BIT, 1, std::string(1, '\0'), 1, ""},
      {"BIT 2", I(2), SQL_C_BIT, 1, "", kUnset, "22003"},
      {"NUMERIC -300", I(-300), SQL_C_NUMERIC, 19, Numeric(19, 0, 300), 19, ""},
      {"NUMERIC min", I(kMin), SQL_C_NUMERIC, 19,
       Numeric(19, 0, static_cast<unsigned __int128>(1) << 63), 19, ""},
      {"TINYINT", I(1), SQL_C_TINYINT, 1, "", kUnset, "HY000"},
      {"STINYINT", I(1), SQL_C_STINYINT, 1, "", kUnset, "HY000"},
      {"date", I(1), SQL_C_TYPE_DATE, 6, "", kUnset, "HY000"},
      {"GUID", I(1), SQL_C_GUID, 16, "", kUnset, "HY000"},
  };
  for (const ConversionCase& c : cases) {
    // Uses the INT64 entry point with the same row format as the FLOAT64 table.
    ExpectConversion(&ConvertFromInt64DSValue, c);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
