/*
 * Converts protobuf timestamps to system clock time points in two steps: the timestamp becomes an
 * absl::Time, which is then clamped to the clock's range and rounded down to a whole tick.
 */
#include "cloud/internal/time_utils.h"

#include <google/protobuf/timestamp.pb.h>

#include <cstdint>

namespace korvel {
namespace cloud {
namespace internal {

std::chrono::system_clock::time_point ToSystemClockSaturated(absl::Time t) {
  using Clock = std::chrono::system_clock;
  using Tick = Clock::duration;
  auto const since_epoch = t - absl::UnixEpoch();
  auto const max = absl::FromChrono(Tick::max());
  auto const min = absl::FromChrono(Tick::min());
  // Checking the range first, infinities included, guarantees that the tick count computed below
  // fits the clock's representation.
  if (since_epoch >= max) return Clock::time_point::max();
  if (since_epoch <= min) return Clock::time_point::min();
  auto const tick = absl::FromChrono(Tick(1));
  // absl::Floor rounds toward negative infinity, before the epoch as after.
  absl::Duration remainder;
  // With a 1 µs tick, -1.5 µs becomes -2 ticks, where plain truncation would give -1.
  auto const ticks =
      absl::IDivDuration(absl::Floor(since_epoch, tick), tick, &remainder);
  return Clock::time_point(Tick(ticks));
}

std::chrono::system_clock::time_point TimestampToTimePoint(
    google::protobuf::Timestamp const& timestamp) {
  constexpr std::int64_t kNanosPerSecond = 1000000000;
  std::int64_t const nanos = timestamp.nanos();
  std::int64_t q = nanos / kNanosPerSecond;
  std::int64_t r = nanos - q * kNanosPerSecond;
  // Division truncates toward zero, so negative nanos leave a negative remainder: -1 gives q = 0,
  // r = -1, adjusted to q = -1, r = 999999999.
  if (r < 0) {
    r += kNanosPerSecond;
    q -= 1;
  }
  // abseil's time arithmetic saturates at the infinite past and future.
  auto const t = absl::FromUnixSeconds(timestamp.seconds()) +
                 (absl::Seconds(q) + absl::Nanoseconds(r));
  return ToSystemClockSaturated(t);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
