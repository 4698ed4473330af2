/*
 * Checks how settings text changes the options, which spellings count as booleans, and how the
 * environment variable is picked up. Most checks go through one helper that compares the complete
 * state, so a setting that changes by mistake is noticed as well as one that fails to change.
 */
#include "cloud/tracing_options.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/client/scoped_environment.h"

namespace korvel {
namespace cloud {
namespace {

using ::korvel::cloud::testing_util::ScopedEnvironment;

// Rows fill this by position, and the first two members are both bool, so swapping them would
// still compile but change what the rows mean.
struct Expected {
  bool single_line_mode;
  bool use_short_repeated_primitives;
  std::int64_t truncate;
};

// EXPECT is used throughout, so one run reports every setting that differs.
void ExpectOptions(TracingOptions const& o, Expected const& e) {
  EXPECT_EQ(o.single_line_mode(), e.single_line_mode);
  EXPECT_EQ(o.use_short_repeated_primitives(), e.use_short_repeated_primitives);
  EXPECT_EQ(o.truncate_string_field_longer_than(), e.truncate);
}

// A row expecting true, true, 128 shows the defaults, which is what remains when an item is
// ignored. The number rows mark the limits of the parser: 9223372036854775807 is the largest
// 64-bit value and is taken, one more overflows and is ignored, while " -5" and "+0" are accepted.
TEST(TracingOptions, Apply) {
  struct Case {
    std::string settings;
    Expected expected;
  } const cases[] = {
      {"", {true, true, 128}},
      {"single_line_mode=off,truncate_string_field_longer_than=20",
       {false, true, 20}},
      {"single_line_mode=OFF", {true, true, 128}},
      {"single_line_mode=true", {true, true, 128}},
      {"single_line_mode=n,use_short_repeated_primitives=f", {false, false, 128}},
      {"single_line_mode", {true, true, 128}},
      {"single_line_mode=0,single_line_mode=1", {true, true, 128}},
      {"truncate_string_field_longer_than=20x", {true, true, 128}},
      {"truncate_string_field_longer_than=", {true, true, 128}},
      {"truncate_string_field_longer_than= -5", {true, true, -5}},
      {"truncate_string_field_longer_than=+0", {true, true, 0}},
      {"truncate_string_field_longer_than=9223372036854775807",
       {true, true, 9223372036854775807LL}},
      {"truncate_string_field_longer_than=9223372036854775808", {true, true, 128}},
      {"SINGLE_LINE_MODE=off,unknown=1,,=", {true, true, 128}},
      {"single_line_mode=off=on", {true, true, 128}},  // value is "off=on"
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.settings);
    // Fresh options for each row keep one row's settings from leaking into the next.
    TracingOptions options;
    ExpectOptions(options.Apply(c.settings), c.expected);
  }
}

TEST(TracingOptions, ApplyKeepsEarlierSettings) {
  TracingOptions options;
  // The second call works on the object the first one returned. If Apply started again from the
  // defaults, single_line_mode would be back to true here.
  options.Apply("single_line_mode=off").Apply("truncate_string_field_longer_than=5");
  ExpectOptions(options, {false, true, 5});
}

// The optional keeps "not recognized" apart from false: "off" must give false, while "ON", "true"
// and " 1" must give nothing, since neither case nor spaces are normalized.
TEST(ParseOptionBoolean, ExactSpellingsOnly) {
  struct Case {
    std::string text;
    std::optional<bool> expected;
  } const cases[] = {
      {"Y", true},  {"y", true},  {"T", true},  {"t", true},
      {"1", true},  {"on", true}, {"N", false}, {"n", false},
      {"F", false}, {"f", false}, {"0", false}, {"off", false},
      {"ON", std::nullopt}, {"true", std::nullopt}, {"yes", std::nullopt},
      {"", std::nullopt},   {" 1", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(internal::ParseOptionBoolean(c.text), c.expected);
  }
}

TEST(DefaultTracingOptions, ReadsTheEnvironment) {
  {
    // Clears the variable for this block, so a value set in the shell that runs the test does not
    // disturb the defaults. The separate blocks end one override before the next begins.
    ScopedEnvironment env("KORVEL_CLOUD_CPP_TRACING_OPTIONS", std::nullopt);
    ExpectOptions(internal::DefaultTracingOptions(), {true, true, 128});
  }
  {
    ScopedEnvironment env("KORVEL_CLOUD_CPP_TRACING_OPTIONS",
                          "use_short_repeated_primitives=off,"
                          "truncate_string_field_longer_than=32");
    // single_line_mode is not named in the variable, so it keeps its default of true while the
    // other two change.
    ExpectOptions(internal::DefaultTracingOptions(), {true, false, 32});
  }
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
