/*
 * Checks parsing and formatting of time stamps against time points built as offsets from one base
 * second. The accept and reject tables cover separators, fractions, zones and the clock's limits,
 * and one format test also parses its expected text back. The last test repeats both directions
 * under another process locale.
 */
#include "cloud/internal/parse_rfc3339.h"

#include <chrono>
#include <clocale>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/format_time_point.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::std::chrono::system_clock;
using ::testing::StartsWith;

// 2024-01-02T03:04:05Z
constexpr std::int64_t kSeconds = 1704164645;

// The nanoseconds count forward from the second, also before 1970: `At(-1, 999999999)` is one
// nanosecond before the epoch. The sum converts implicitly only to a tick at least as fine, so a
// coarser `system_clock` would not compile.
system_clock::time_point At(std::int64_t seconds, std::int64_t nanos = 0) {
  return system_clock::time_point(std::chrono::seconds(seconds) +
                                  std::chrono::nanoseconds(nanos));
}

// An offset is subtracted to reach UTC: "+01:00" gives 3600 seconds less, "-02:30" gives 9000
// more. `absl::ParseTime` also accepts the two "infinite" words whatever the format, and they
// saturate like the out-of-range years.
TEST(ParseRfc3339, AcceptsValidTimestamps) {
  struct Case {
    std::string text;
    system_clock::time_point expected;
  } const cases[] = {
      {"2024-01-02T03:04:05Z", At(kSeconds)},
      {"2024-01-02t03:04:05Z", At(kSeconds)},
      {"2024-01-02T03:04:05.5Z", At(kSeconds, 500000000)},
      {"2024-01-02t03:04:05.123456789+01:00",
       At(kSeconds - 3600, 123456789)},
      // Digits finer than the nanosecond tick are dropped.
      {"2024-01-02T03:04:05.1234567891Z", At(kSeconds, 123456789)},
      {"2024-01-02T03:04:05-02:30", At(kSeconds + 2 * 3600 + 30 * 60)},
      {"1970-01-01T00:00:00Z", At(0)},
      {"1969-12-31T23:59:59.999999999Z", At(-1, 999999999)},
      // Beyond the nanosecond clock's range (years 1677 to 2262): saturate.
      {"9999-12-31T23:59:59Z", system_clock::time_point::max()},
      {"0001-01-01T00:00:00Z", system_clock::time_point::min()},
      {"infinite-future", system_clock::time_point::max()},
      {"infinite-past", system_clock::time_point::min()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseRfc3339(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.status();
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(ParseRfc3339, RejectsMalformedTimestamps) {
  std::string const cases[] = {
      "",
      "2024-01-02 03:04:05Z",  // blank instead of T
      "2024-01-02T03:04:05",   // no zone
      "2024-01-02T03:04Z",     // no seconds
      "2024-01-02",
      "2024-13-02T03:04:05Z",
      "2024-01-02T03:04:05Zjunk",
      "not a time",
  };
  for (auto const& text : cases) {
    SCOPED_TRACE(text);
    auto parsed = ParseRfc3339(text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.status().code(), StatusCode::kInvalidArgument);
    // The rest of the message is Abseil's own wording, so only the prefix built by `ParseRfc3339`
    // is compared.
    EXPECT_THAT(parsed.status().message(),
                StartsWith("Error parsing RFC-3339 timestamp: '" + text + "': "));
    EXPECT_EQ(
        parsed.status().error_info().metadata().at("kvtool-cpp.source.function"),
        "ParseRfc3339");
  }
}

// Trailing zeros go, leading ones stay: 123456700 nanoseconds print as seven digits, 1 nanosecond
// as nine.
TEST(FormatRfc3339, UsesOnlyTheFractionalDigitsNeeded) {
  struct Case {
    system_clock::time_point tp;
    std::string expected;
  } const cases[] = {
      {At(kSeconds), "2024-01-02T03:04:05Z"},
      {At(kSeconds, 500000000), "2024-01-02T03:04:05.5Z"},
      {At(kSeconds, 123456700), "2024-01-02T03:04:05.1234567Z"},
      {At(kSeconds, 1), "2024-01-02T03:04:05.000000001Z"},
      {At(-1, 999999999), "1969-12-31T23:59:59.999999999Z"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatRfc3339(c.tp), c.expected);
    auto round_trip = ParseRfc3339(c.expected);
    ASSERT_TRUE(round_trip.ok());
    EXPECT_EQ(*round_trip, c.tp);
  }
}

TEST(FormatRfc3339, SignedUrlForms) {
  // The fraction is cut, not rounded: 999999999 nanoseconds leave the seconds at 05.
  EXPECT_EQ(FormatV4SignedUrlTimestamp(At(kSeconds, 999999999)),
            "20240102T030405Z");
  EXPECT_EQ(FormatV4SignedUrlScope(At(kSeconds)), "20240102");
}

TEST(FormatRfc3339, IndependentOfProcessLocale) {
  // The host application may have switched locales; digits must not change.
  char const* previous = std::setlocale(LC_ALL, nullptr);
  // A later `setlocale` call may overwrite the returned string, so the name is copied before the
  // switch.
  std::string saved = previous ? previous : "C";
  // German formatting uses a decimal comma, which would show up in the fraction. A failed
  // `setlocale` leaves the locale unchanged.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  EXPECT_EQ(FormatRfc3339(At(kSeconds, 500000000)), "2024-01-02T03:04:05.5Z");
  auto parsed = ParseRfc3339("2024-01-02T03:04:05.5Z");
  // Restored before the `ASSERT_TRUE`, which returns on failure and would leave the changed locale
  // to later tests.
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed, At(kSeconds, 500000000));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
