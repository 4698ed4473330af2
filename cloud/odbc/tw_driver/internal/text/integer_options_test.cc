/*
 * Pins the accepted syntax, the limits and the error texts of the integer parsers. The two strict
 * parsers are tested at their largest value and just above it. DoubleStrToInt is tested through
 * the string it rewrites, so success and failure are both judged by the text left behind.
 */
#include "cloud/odbc/tw_driver/internal/text/integer_options.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Spelled out here rather than shared with the parser, so a change of wording there fails these
// tests.
constexpr char kNotInteger[] = "Input value must be an integer";
constexpr char kTooLarge[] = "Input value value is too large";

struct SignedCase {
  std::string text;
  // Compared only on success; the 0 in the failing rows is a filler.
  std::int64_t value;
  std::string error;  // empty: success
};

TEST(ParseIntegerOptionTest, AcceptsOnlyDigitsWithinRange) {
  // 9223372036854775808 is one above the limit. 92233720368547758070 adds a further digit to the
  // limit itself, which would wrap if the check came after the multiplication.
  const SignedCase kCases[] = {
      {"", 0, ""},
      {"0", 0, ""},
      {"0042", 42, ""},
      {"9223372036854775807", INT64_MAX, ""},
      {"9223372036854775808", 0, kTooLarge},
      {"92233720368547758070", 0, kTooLarge},
      {"-1", 0, kNotInteger},
      {"+1", 0, kNotInteger},
      {" 1", 0, kNotInteger},
      {"1 ", 0, kNotInteger},
      {"1.5", 0, kNotInteger},
      {"12abc", 0, kNotInteger},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("text '" + c.text + "'");
    auto result = ParseIntegerOption(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(*result, c.value);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.record()->sql_state, "HY000");
      EXPECT_EQ(result.record()->message, c.error);
    }
  }
}

struct UnsignedCase {
  std::string text;
  std::uint32_t value;
  std::string error;
};

TEST(ParseUnsignedIntegerOptionTest, BoundIsFourBillion) {
  // 4294967295 is the largest 32-bit value; the next number and the limit with a further 0 must
  // both be refused, not wrapped.
  const UnsignedCase kCases[] = {
      {"", 0, ""},
      {"8", 8, ""},
      {"4294967295", 4294967295u, ""},
      {"4294967296", 0, kTooLarge},
      {"42949672950", 0, kTooLarge},
      {"-8", 0, kNotInteger},
      {"8x", 0, kNotInteger},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("text '" + c.text + "'");
    auto result = ParseUnsignedIntegerOption(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(*result, c.value);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.record()->message, c.error);
    }
  }
}

struct DoubleCase {
  std::string text;
  // For failing rows this equals the input.
  std::string expected;  // text afterwards
  bool ok;
};

TEST(DoubleStrToIntTest, TruncatesTowardZeroOrFailsUnchanged) {
  // 9007199254740993 is 2^53 + 1, which a double would round to ...992. In
  // "0.0000000000000000000000009e25" the exponent moves the point past 25 fraction digits, leaving
  // 9. "1.5E+2x" stops at the "x" and gives 150. A huge exponent fails on 1 but not on 0, and the
  // negative range reaches one further than the positive.
  const DoubleCase kCases[] = {
      {"3.99", "3", true},
      {"12.7", "12", true},
      {"-3.9", "-3", true},
      {"  42", "42", true},
      {"+5", "5", true},
      {"1e5", "100000", true},
      {"1e3", "1000", true},
      {"-0.5", "0", true},
      {"12.0", "12", true},
      {"1.5E+2x", "150", true},
      {"125e-2", "1", true},
      {"7e", "7", true},
      {".5", "0", true},
      {"9007199254740993", "9007199254740993", true},
      {"9007199254740993.9", "9007199254740993", true},
      {"9223372036854775807", "9223372036854775807", true},
      {"-9223372036854775808", "-9223372036854775808", true},
      {"0.0000000000000000000000009e25", "9", true},
      {"1e20", "1e20", false},
      {"1e100000000000", "1e100000000000", false},
      {"0e100000000000", "0", true},
      {"-9223372036854775809", "-9223372036854775809", false},
      {".", ".", false},
      {"x", "x", false},
      {"", "", false},
      {"-", "-", false},
      {"9223372036854775808", "9223372036854775808", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("text '" + c.text + "'");
    // Works on a copy because the call rewrites its argument, while the table is const.
    std::string text = c.text;
    auto record = DoubleStrToInt(&text);
    // An empty record means success.
    EXPECT_EQ(record.IsEmpty(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(record.message,
                "Internal error: Not a valid floating point value");
    }
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
