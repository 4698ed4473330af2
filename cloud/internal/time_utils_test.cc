/*
 * Table-driven checks of the conversions to `system_clock` time points. Each row pairs an input
 * with the exact time point expected, and the rows gather at the places where the arithmetic could
 * go wrong: negative or oversized nanos, fractions of a tick, and values at or beyond the ends of
 * the clock's range.
 */
#include "cloud/internal/time_utils.h"

#include <google/protobuf/timestamp.pb.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::std::chrono::system_clock;

// The sum is plain chrono arithmetic and does not saturate, so use it only for times the clock can
// represent.
system_clock::time_point At(std::int64_t seconds, std::int64_t nanos) {
  return system_clock::time_point(std::chrono::seconds(seconds) +
                                  std::chrono::nanoseconds(nanos));
}

TEST(TimestampToTimePoint, FoldsNanosAndSaturates) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMaxNanos = std::numeric_limits<std::int32_t>::max();
  // Nanos outside [0, 999999999] must carry: -2000000001 is -3 s plus 999999999 ns. The rows with
  // 10^12 seconds exceed what 64-bit nanoseconds hold (about 9.2 * 10^9 s), and {kMin, -1} would
  // overflow if the borrowed second were simply subtracted.
  struct Case {
    std::int64_t seconds;
    std::int32_t nanos;
    system_clock::time_point expected;
  } const cases[] = {
      {0, 0, At(0, 0)},
      {1, 150, At(1, 150)},
      {10, -1, At(9, 999999999)},
      {-1, 50, At(-1, 50)},
      {0, kMaxNanos, At(2, 147483647)},
      {0, -2000000001, At(-3, 999999999)},
      {1000000000000LL, 0, system_clock::time_point::max()},
      {-1000000000000LL, 0, system_clock::time_point::min()},
      {kMax, 0, system_clock::time_point::max()},
      {kMax, 999999999, system_clock::time_point::max()},
      {kMin, 0, system_clock::time_point::min()},
      {kMin, -1, system_clock::time_point::min()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + "s " + std::to_string(c.nanos) + "ns");
    google::protobuf::Timestamp ts;
    ts.set_seconds(c.seconds);
    ts.set_nanos(c.nanos);
    EXPECT_EQ(TimestampToTimePoint(ts), c.expected);
  }
}

TEST(ToSystemClockSaturated, RoundsTowardThePastAtClockEdges) {
  auto const max = system_clock::time_point::max();
  auto const min = system_clock::time_point::min();
  // A quarter nanosecond before the epoch must become -1 ns; truncation toward zero would give 0.
  // The row one tick below the maximum shows that saturation does not start early.
  struct Case {
    absl::Time t;
    system_clock::time_point expected;
  } const cases[] = {
      {absl::UnixEpoch() - absl::Nanoseconds(1) / 4, At(-1, 999999999)},
      {absl::UnixEpoch() + absl::Nanoseconds(1) / 4, At(0, 0)},
      {absl::FromChrono(max), max},
      {absl::FromChrono(min), min},
      {absl::FromChrono(max) - absl::Nanoseconds(1),
       max - std::chrono::nanoseconds(1)},
      {absl::InfiniteFuture(), max},
      {absl::InfinitePast(), min},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(absl::FormatTime(c.t));
    EXPECT_EQ(ToSystemClockSaturated(c.t), c.expected);
  }
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
