/*
 * Pins the default connection pool size with a table of thread counts from 0 to the largest
 * unsigned value.
 */
#include "cloud/tarnwell/v2/minimal/internal/connection_pool_size.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// 16 threads is where 4 per thread first meets the cap of 64.
TEST(ConnectionPoolSizeTest, FourPerThreadUpToSixtyFour) {
  struct Case {
    unsigned threads;
    std::size_t expected;
  } const cases[] = {
      {0, 4}, {1, 4}, {2, 8}, {8, 32}, {10, 40}, {15, 60}, {16, 64},
      {32, 64}, {std::numeric_limits<unsigned>::max(), 64},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(DefaultConnectionPoolSize(c.threads), c.expected) << c.threads;
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
