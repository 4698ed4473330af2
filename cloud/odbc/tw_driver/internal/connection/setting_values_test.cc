// Reading numbers, choices and booleans of connection settings, and the
// refusals of values they cannot use.
#include "cloud/odbc/tw_driver/internal/connection/setting_values.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The two limits and their neighbours exercise both overflow paths: "9223372036854775808" gets
// through the digit loop as the lowest number and fails only when its sign is turned, while
// "-9223372036854775809" fails inside the loop at its last digit.
TEST(SettingValuesTest, WholeNumbers) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* text;
    std::optional<std::int64_t> number;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {" +42 ", 42},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"12abc", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"- 1", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

// "01" and "2" hold the parser to exact words: reading the text as a number first would let "01"
// through as true.
TEST(SettingValuesTest, Booleans) {
  const struct {
    const char* text;
    std::optional<bool> truth;
  } cases[] = {
      {"1", true},       {"0", false},       {"true", true},
      {"FALSE", false},  {"True", true},     {" false ", false},
      {"yes", std::nullopt}, {"off", std::nullopt}, {"2", std::nullopt},
      {"01", std::nullopt},  {"t", std::nullopt},   {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseBooleanSetting(c.text), c.truth) << '"' << c.text << '"';
  }
}

// A key added later reads the same way: one constant, one read.
TEST(SettingValuesTest, ANewNumericKeyIsRefusedLikeTheOthers) {
  // The default lies within the range, so the expected refusals end in "(default 100000)". The key
  // is in mixed case while the map below holds it in upper case, which makes each read depend on
  // the conversion in Text.
  constexpr IntegerSetting kMinRows{
      "LargeResultsMinRows", 1, std::numeric_limits<std::int64_t>::max(),
      100000};
  const struct {
    const char* value;
    std::int64_t read;
    std::string refusal;
  } cases[] = {
      {"", 100000, ""},
      {"250", 250, ""},
      {"0", 100000,
       "Invalid value \"0\" for LargeResultsMinRows; it takes a whole number "
       "from 1 to 9223372036854775807 (default 100000)"},
      {"many", 100000,
       "Invalid value \"many\" for LargeResultsMinRows; it takes a whole "
       "number from 1 to 9223372036854775807 (default 100000)"},
  };
  // Each case needs its own reader, since a reader keeps its first refusal: with a shared one,
  // "many" would still report the message for "0".
  for (const auto& c : cases) {
    ConnectionKeyMap keys{{"LARGERESULTSMINROWS", c.value}};
    SettingReader read(keys);
    EXPECT_EQ(read.Integer(kMinRows), c.read) << c.value;
    EXPECT_EQ(read.refusal(), c.refusal) << c.value;
  }
}

// Both A and B hold unusable values and C is missing, so one reader goes through two refusals and
// one plain default.
TEST(SettingValuesTest, ReadsLeaveTheirKeysAndKeepTheFirstRefusal) {
  ConnectionKeyMap keys{{"A", "x"}, {"B", "maybe"}};
  SettingReader read(keys);
  // "x" is no number, so the read falls back to its third argument, 1, which also happens to be
  // one of the choices.
  EXPECT_EQ(read.Choice("A", {{0, "zero"}, {1, "one"}}, 1), 1);
  EXPECT_TRUE(read.Boolean("B", true));
  EXPECT_FALSE(read.Boolean("C", false));
  EXPECT_EQ(read.refusal(),
            "Invalid value \"x\" for A; it takes 0 (zero) or 1 (one)");
  // The count has to come before keys["C"], because the subscript would itself insert the key and
  // hide a read that had not.
  EXPECT_EQ(keys.count("C"), 1u);
  EXPECT_EQ(keys["C"], "");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
