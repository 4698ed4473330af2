// A clock that can be replaced in tests: `Clock<RealClock>::Now()` reads the
// standard clock, and a test derives from it to return chosen times.
#ifndef KORVEL_CLOUD_INTERNAL_CLOCK_H
#define KORVEL_CLOUD_INTERNAL_CLOCK_H

#include <chrono>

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

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CLOCK_H
