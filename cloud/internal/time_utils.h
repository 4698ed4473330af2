// Conversions between abseil times, protobuf `Timestamp` messages and
// `std::chrono::system_clock` time points (nanoseconds on this platform).
// Times outside the clock's range saturate at its earliest or latest time
// point instead of overflowing.
#ifndef KORVEL_CLOUD_INTERNAL_TIME_UTILS_H
#define KORVEL_CLOUD_INTERNAL_TIME_UTILS_H

#include <chrono>

#include "absl/time/time.h"

// Declared only, so that the protobuf headers stay out of everything that
// includes this one (the retry policies among them).
namespace google {
namespace protobuf {
class Timestamp;
}  // namespace protobuf
}  // namespace google

namespace korvel {
namespace cloud {
namespace internal {

// `t` rounded toward the past to a whole clock tick; infinite or
// out-of-range times give the clock's earliest or latest time point.
std::chrono::system_clock::time_point ToSystemClockSaturated(absl::Time t);

// `now + d`, rounded toward the past to a whole clock tick and saturated at
// the clock's range instead of overflowing.
template <typename Rep, typename Period>
std::chrono::system_clock::time_point SaturatingAdd(
    std::chrono::system_clock::time_point now,
    std::chrono::duration<Rep, Period> d) {
  // abseil's conversions and sums saturate at the infinite past and future.
  return ToSystemClockSaturated(absl::FromChrono(now) + absl::FromChrono(d));
}

// The time a `Timestamp` denotes. Any nanos value is accepted: it is folded
// into the seconds first (negative nanos borrow a second).
std::chrono::system_clock::time_point TimestampToTimePoint(
    google::protobuf::Timestamp const& timestamp);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TIME_UTILS_H
