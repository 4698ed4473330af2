/*
 * Checks the conversions between decimal text and SQL_NUMERIC_STRUCT with tables of cases, each
 * run in a loop. Numeric builds both the structures to print and the marked targets that a parse
 * must overwrite on success and leave alone on an error. Magnitudes go beyond 64 bits, so the
 * large ones are computed in 128-bit arithmetic. The last test joins both directions and expects
 * the text back unchanged.
 */
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"

#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using U128 = unsigned __int128;

// Holds for n from 0 to 38: 10^38 is below 2^128, which is about 3.4 * 10^38, while 10^39 would
// wrap around.
U128 Pow10(int n) {
  U128 v = 1;
  for (int i = 0; i < n; ++i) v *= 10;
  return v;
}

// Checks no ranges, so a test can build structures whose fields disagree, such as precision 1 with
// a 20-digit magnitude, or a precision of 99 that no parse produces.
SQL_NUMERIC_STRUCT Numeric(int precision, int scale, int sign, U128 magnitude) {
  SQL_NUMERIC_STRUCT n{};
  n.precision = static_cast<SQLCHAR>(precision);
  n.scale = static_cast<SQLSCHAR>(scale);
  n.sign = static_cast<SQLCHAR>(sign);
  SetNumericMagnitude(n, magnitude);
  return n;
}

// With scale 7 the five digits of 12345 need two zeros after the point, giving "0.0012345". The
// magnitude 2^64 + 1 sets one bit in each 8-byte half, so code that read just the low half would
// print "1".
TEST(NumericTextTest, StructToText) {
  struct Case {
    SQL_NUMERIC_STRUCT numeric;
    std::string text;
  } const cases[] = {
      {Numeric(5, 2, 1, 12345), "123.45"},
      {Numeric(5, 7, 1, 12345), "0.0012345"},
      {Numeric(5, 2, 0, 12345), "-123.45"},
      {Numeric(3, 5, 1, 123), "0.00123"},
      {Numeric(1, 0, 0, 0), "-0"},
      {Numeric(1, 0, 1, 0), "0"},
      {Numeric(3, -2, 1, 123), "12300"},
      // All 16 bytes count, whatever the precision says.
      {Numeric(1, 0, 1, (U128(1) << 64) + 1), "18446744073709551617"},
      {Numeric(38, 0, 1, Pow10(38) - 1), std::string(38, '9')},
      {Numeric(38, 38, 1, Pow10(38) - 1), "0." + std::string(38, '9')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertNumericStructToString(c.numeric), c.text);
  }
}

// Leading zeros do not count towards the precision but trailing fraction zeros do: "007" has
// precision 1, "-12.50" becomes 1250 with precision 4 and scale 2. In the "01S07" row, (10^30 - 1)
// / 9 is thirty ones, and multiplying by 10^8 makes room for the eight twos that are kept.
TEST(NumericTextTest, TextToStruct) {
  struct Case {
    std::string text;
    std::string state;  // "" success
    int precision, scale, sign;
    U128 magnitude;
  } const cases[] = {
      {"  -12.50", "", 4, 2, 0, 1250},
      {"0.1234567890", "", 10, 10, 1, 1234567890},
      {"0.0000000000", "", 1, 0, 1, 0},
      {"-0", "", 1, 0, 1, 0},
      {"007", "", 1, 0, 1, 7},
      {"+5", "", 1, 0, 1, 5},
      {"100", "", 3, 0, 1, 100},
      {"1e3", "", 4, 0, 1, 1000},
      {"1.5E-2", "", 3, 3, 1, 15},
      {"18446744073709551617", "", 20, 0, 1, (U128(1) << 64) + 1},
      {std::string(38, '9'), "", 38, 0, 1, Pow10(38) - 1},
      {"-" + std::string(38, '9'), "", 38, 0, 0, Pow10(38) - 1},
      {std::string(39, '9'), "22003", 0, 0, 0, 0},
      {"1" + std::string(38, '0'), "22003", 0, 0, 0, 0},
      // 38 digits kept; the cut fraction digit is not zero.
      {std::string(30, '1') + "." + std::string(9, '2'), "01S07", 38, 8, 1,
       (Pow10(30) - 1) / 9 * Pow10(8) + (Pow10(8) - 1) / 9 * 2},
      // A cut zero is cut too.
      {std::string(38, '1') + ".0", "01S07", 38, 0, 1, (Pow10(38) - 1) / 9},
      {"abc", "22018", 0, 0, 0, 0},
      {"", "22018", 0, 0, 0, 0},
      {"1.2.3", "22018", 0, 0, 0, 0},
      {"12abc", "22018", 0, 0, 0, 0},
      {"1e", "22018", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Precision 99 and sign 7 cannot come from a successful parse, so a field that was not written
    // shows up below.
    SQL_NUMERIC_STRUCT n = Numeric(99, 99, 7, 77);
    const auto record = GetNumericDetailsFromStr(c.text, n);
    EXPECT_EQ(record.sql_state, c.state) << c.text;
    // The numbers in an error row are placeholders; the check is that the marks survive.
    if (c.state == "22003" || c.state == "22018") {
      EXPECT_EQ(n.precision, 99) << "target untouched: " << c.text;
      EXPECT_EQ(NumericMagnitude(n), U128(77));
      continue;
    }
    EXPECT_EQ(n.precision, c.precision) << c.text;
    EXPECT_EQ(n.scale, c.scale) << c.text;
    EXPECT_EQ(n.sign, c.sign) << c.text;
    EXPECT_EQ(FormatUnsigned128(NumericMagnitude(n)),
              FormatUnsigned128(c.magnitude))
        << c.text;
  }
}

// The application's precision and scale: the value times 10^scale, rounded
// half away from zero.
TEST(NumericTextTest, TextInAGivenPrecisionAndScale) {
  // The range is judged after rounding: "9.995" at scale 2 is 999.5, which rounds to 1000 and
  // needs four digits, so precision 3 fails and precision 4 succeeds.
  struct Case {
    std::string text;
    int precision, scale;
    std::string state;  // "" success
    int sign;
    U128 magnitude;
  } const cases[] = {
      {"123.45", 10, 2, "", 1, 12345},
      {"123.45", 5, 2, "", 1, 12345},
      {"123.45", 6, 3, "", 1, 123450},
      {"123.45", 38, 0, "01S07", 1, 123},
      {"123.45", 10, 1, "01S07", 1, 1235},  // half rounds away from zero
      {"-123.45", 10, 1, "01S07", 0, 1235},
      {"123.44", 10, 1, "01S07", 1, 1234},
      {"123.450", 10, 2, "", 1, 12345},  // dropped zeros lose nothing
      {"0.005", 5, 2, "01S07", 1, 1},
      {"0.004", 5, 2, "01S07", 1, 0},
      {"-0.004", 5, 2, "01S07", 1, 0},  // a zero is never negative
      {"1e-300", 5, 2, "01S07", 1, 0},
      {"0", 1, 0, "", 1, 0},
      {"1e3", 4, 0, "", 1, 1000},
      {"1.5E-2", 5, 3, "", 1, 15},
      {"9.995", 3, 2, "22003", 0, 0},  // rounds up to 10.00
      {"9.995", 4, 2, "01S07", 1, 1000},
      {"123.45", 4, 2, "22003", 0, 0},
      {"1e300", 38, 0, "22003", 0, 0},
      {std::string(38, '9'), 38, 0, "", 1, Pow10(38) - 1},
      {"0." + std::string(38, '9'), 38, 38, "", 1, Pow10(38) - 1},
      {"abc", 10, 2, "22018", 0, 0},
      {"1", 0, 0, "HY104", 0, 0},
      {"1", 39, 0, "HY104", 0, 0},
      {"1", 5, 6, "HY104", 0, 0},
      {"1", 5, -1, "HY104", 0, 0},
  };
  for (const Case& c : cases) {
    // The same text occurs in several rows, so a failure message needs the precision and scale to
    // identify one.
    SCOPED_TRACE(c.text + " in " + std::to_string(c.precision) + "," +
                 std::to_string(c.scale));
    SQL_NUMERIC_STRUCT n = Numeric(99, 99, 7, 77);
    const auto record = ScaleDecimalText(c.text, c.precision, c.scale, n);
    EXPECT_EQ(record.sql_state, c.state);
    // "01S07" still writes the target, so those rows go on to the field checks.
    if (!c.state.empty() && c.state != "01S07") {
      EXPECT_EQ(n.precision, 99) << "target untouched";
      continue;
    }
    // The requested precision is stored, not the digit count: "0.005" in 5,2 has magnitude 1 and
    // precision 5.
    EXPECT_EQ(n.precision, c.precision);
    EXPECT_EQ(n.scale, c.scale);
    EXPECT_EQ(n.sign, c.sign);
    EXPECT_EQ(FormatUnsigned128(NumericMagnitude(n)),
              FormatUnsigned128(c.magnitude));
  }
}

// The texts have no exponent, plus sign or surplus zeros, since those would not come back
// character for character.
TEST(NumericTextTest, RoundTrips) {
  for (const char* text : {"123.45", "-0.001", "99999999999999999999.5",
                           "12345678901234567890123456789012345678"}) {
    SQL_NUMERIC_STRUCT n{};
    ASSERT_TRUE(GetNumericDetailsFromStr(text, n).IsEmpty()) << text;
    EXPECT_EQ(ConvertNumericStructToString(n), text);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
