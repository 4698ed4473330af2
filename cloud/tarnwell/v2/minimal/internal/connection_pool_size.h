// The default of the REST families' connection-pool-size options: four
// connections per hardware thread, at most 64, and 4 when the platform does
// not report a thread count. The transport sizes its pool from its own
// option; the family options only keep the value.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_CONNECTION_POOL_SIZE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_CONNECTION_POOL_SIZE_H

#include <cstddef>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// For `hardware_threads` as `std::thread::hardware_concurrency()` reports it.
std::size_t DefaultConnectionPoolSize(unsigned hardware_threads);

// The same for this machine.
std::size_t DefaultConnectionPoolSize();

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_CONNECTION_POOL_SIZE_H
