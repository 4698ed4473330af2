#include "cloud/internal/completion_queue_impl.h"
#include "cloud/internal/time_utils.h"

namespace korvel {
namespace cloud {
namespace internal {

// Out of line so that the queue headers do not pull in abseil's time types.
std::chrono::system_clock::time_point SaturatingDeadline(
    std::chrono::system_clock::time_point now, std::chrono::nanoseconds d) {
  return SaturatingAdd(now, d);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
