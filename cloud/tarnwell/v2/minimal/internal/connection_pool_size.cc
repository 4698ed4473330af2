#include "cloud/tarnwell/v2/minimal/internal/connection_pool_size.h"

#include <algorithm>
#include <thread>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::size_t DefaultConnectionPoolSize(unsigned hardware_threads) {
  constexpr std::size_t kPerThread = 4;
  constexpr std::size_t kMaximum = 64;
  if (hardware_threads == 0) return kPerThread;
  // Bounded before multiplying, so no thread count can overflow.
  return kPerThread *
         std::min<std::size_t>(hardware_threads, kMaximum / kPerThread);
}

std::size_t DefaultConnectionPoolSize() {
  return DefaultConnectionPoolSize(std::thread::hardware_concurrency());
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
