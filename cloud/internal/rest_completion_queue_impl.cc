#include "cloud/internal/rest_completion_queue_impl.h"

namespace korvel {
namespace cloud {
namespace internal {

future<StatusOr<std::chrono::system_clock::time_point>>
RestPureCompletionQueueImpl::MakeRelativeTimer(
    std::chrono::nanoseconds duration) {
  // The system clock counts nanoseconds here, so rounding up to whole ticks
  // changes nothing; the sum saturates at the clock's range.
  return timers_->Schedule(
      SaturatingDeadline(std::chrono::system_clock::now(), duration));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
