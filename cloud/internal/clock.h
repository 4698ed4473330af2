// A clock that can be replaced in tests: `Clock<RealClock>::Now()` reads the
// standard clock, and a test derives from it to return chosen times.
#ifndef KORVEL_CLOUD_INTERNAL_CLOCK_H
#define KORVEL_CLOUD_INTERNAL_CLOCK_H

#include <chrono>
#include <limits>
#include <ratio>
#include <type_traits>

namespace korvel {
namespace cloud {
namespace internal {

template <typename RealClock>
class Clock {
 public:
  using time_point = typename RealClock::time_point;
  using duration = typename RealClock::duration;

  virtual ~Clock() = default;
  virtual time_point Now() const { return RealClock::now(); }
};

using SystemClock = Clock<std::chrono::system_clock>;
using SteadyClock = Clock<std::chrono::steady_clock>;

// `now + d`, saturated at the time point's range instead of overflowing.
// `d` must have a signed integral count and must not be finer than the clock.
template <typename TimePoint, typename Rep, typename Period>
TimePoint SaturatingAdd(TimePoint now, std::chrono::duration<Rep, Period> d) {
  using ClockDuration = typename TimePoint::duration;
  using ClockRep = typename ClockDuration::rep;
  using Factor = std::ratio_divide<Period, typename ClockDuration::period>;
  static_assert(std::is_integral<Rep>::value && std::is_signed<Rep>::value &&
                    Factor::den == 1,
                "the added duration must be integral and not finer than the "
                "clock");
  constexpr auto kLimit = std::numeric_limits<ClockRep>::max() / Factor::num;
  if (d.count() > kLimit) return TimePoint::max();
  if (d.count() < -kLimit) return TimePoint::min();
  auto const delta = static_cast<ClockRep>(d.count()) * Factor::num;
  ClockRep sum;
  if (__builtin_add_overflow(now.time_since_epoch().count(), delta, &sum)) {
    return delta > 0 ? TimePoint::max() : TimePoint::min();
  }
  return TimePoint(ClockDuration(sum));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CLOCK_H
