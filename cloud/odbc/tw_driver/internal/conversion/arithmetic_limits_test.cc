/*
 * Checks the number limits in two steps: first the state that the check alone returns, then what a
 * checked store leaves in memory. The first test works through pairs of source and target types
 * around their edges, with a small helper that reduces a record to its state. The second shows the
 * difference between a warning, where the truncated value is stored, and a range error, where the
 * target and its length are left alone.
 */
#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Both types are named by the caller. Naming S matters because a literal such as -128 is an int
// and must reach the check as a double, or the integer branch would run in place of the floating
// one.
template <typename S, typename T>
std::string State(S v) {
  return CheckLimitsArithmetic<S, T>(v).sql_state;
}

TEST(ArithmeticLimitsTest, RangesAndFractions) {
  // 2^63 and 2^64 are exact doubles, each one above the highest value of its integer type. The
  // highest values themselves would round up to these powers, so the check must refuse the power
  // itself.
  const double two63 = std::ldexp(1.0, 63);
  const double two64 = std::ldexp(1.0, 64);
  // The states are computed while the array is built; the loop below just compares them. The row
  // for -128.5 shows the order of the checks: it lies below the lowest int8, so the range error
  // wins over the lost fraction.
  struct Case {
    std::string label;
    std::string state;
    std::string want;
  } const cases[] = {
      {"2.5 to int32", State<double, std::int32_t>(2.5), "01S07"},
      {"3.0 to int32", State<double, std::int32_t>(3.0), ""},
      {"-128 to int8", State<double, std::int8_t>(-128), ""},
      {"-128.5 to int8", State<double, std::int8_t>(-128.5), "22003"},
      {"255 to uint8", State<double, std::uint8_t>(255), ""},
      {"256 to uint8", State<double, std::uint8_t>(256), "22003"},
      {"-1 to uint16", State<double, std::uint16_t>(-1), "22003"},
      {"2^63 to int64", State<double, std::int64_t>(two63), "22003"},
      {"-2^63 to int64", State<double, std::int64_t>(-two63), ""},
      {"2^64 to uint64", State<double, std::uint64_t>(two64), "22003"},
      {"NaN to int32", State<double, std::int32_t>(std::nan("")), "22003"},
      {"1e39 to float", State<double, float>(1e39), "22003"},
      {"-1e38 to float", State<double, float>(-1e38), ""},
      {"2.5 to float", State<double, float>(2.5), ""},
      {"float 2^31 to int32", State<float, std::int32_t>(2147483648.0f), "22003"},
      {"float 0.5 to uint8", State<float, std::uint8_t>(0.5f), "01S07"},
      {"int64 max to int64", State<std::int64_t, std::int64_t>(
                                 std::numeric_limits<std::int64_t>::max()),
       ""},
      {"int64 max to uint64", State<std::int64_t, std::uint64_t>(
                                  std::numeric_limits<std::int64_t>::max()),
       ""},
      {"uint64 max to int16", State<std::uint64_t, std::int16_t>(
                                  std::numeric_limits<std::uint64_t>::max()),
       "22003"},
      {"uint16 40000 to int16", State<std::uint16_t, std::int16_t>(40000),
       "22003"},
      {"int8 -5 to int16", State<std::int8_t, std::int16_t>(-5), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.state, c.want) << c.label;
}

TEST(ArithmeticLimitsTest, StoredValues) {
  std::int32_t out = 0;
  SQLLEN length = 0;
  ApplicationBuffer buffer;
  buffer.target = &out;
  buffer.length_indicator = &length;
  // Only the target type is named; the source is deduced as double.
  EXPECT_EQ(StoreCheckedNumber<std::int32_t>(-2.5, buffer).sql_state, "01S07");
  // Truncation is toward zero, so -2.5 gives -2 and not -3.
  EXPECT_EQ(out, -2);
  EXPECT_EQ(length, 4);
  // Both variables get new values first, so that a store by the failing call would show.
  out = 7;
  length = 0;
  EXPECT_EQ(StoreCheckedNumber<std::int32_t>(3e9, buffer).sql_state, "22003");
  EXPECT_EQ(out, 7);  // nothing written
  EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
