#include "cloud/internal/completion_queue_impl.h"
#include <limits>

namespace korvel {
namespace cloud {
namespace internal {

std::chrono::system_clock::time_point SaturatingDeadline(
    std::chrono::system_clock::time_point now, std::chrono::nanoseconds d) {
  using Clock = std::chrono::system_clock;
  // Whole system-clock ticks, truncated (the tick is a nanosecond here).
  auto const ticks = std::chrono::duration_cast<Clock::duration>(d);
  auto const since_epoch = now.time_since_epoch();
  if (ticks.count() > 0 &&
      since_epoch > Clock::duration::max() - ticks) {
    return Clock::time_point::max();
  }
  if (ticks.count() < 0 &&
      since_epoch < Clock::duration::min() - ticks) {
    return Clock::time_point::min();
  }
  return now + ticks;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
