#include "cloud/tarnwell/v2/minimal/internal/large_block_allocator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Buffers on both sides of the large-block size, grown, shrunk, freed and
// made again (freed blocks are kept and handed out again), keep their
// contents.
TEST(LargeBlockAllocator, BuffersOfEverySizeKeepTheirBytes) {
  using Bytes = std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>>;
  for (int round = 0; round != 3; ++round) {
    std::vector<Bytes> alive;
    for (std::size_t size : {std::size_t{10}, kLargeBlockBytes / 4 - 1,
                             kLargeBlockBytes / 4, 3 * kLargeBlockBytes,
                             kLargeBlockBytes, 7 * kLargeBlockBytes / 3}) {
      Bytes b;
      for (std::size_t i = 0; i != size; ++i) {
        b.push_back(static_cast<std::uint32_t>(i * 2654435761u + round));
      }
      alive.push_back(std::move(b));
    }
    for (auto const& b : alive) {
      for (std::size_t i = 0; i != b.size(); ++i) {
        ASSERT_EQ(b[i], static_cast<std::uint32_t>(i * 2654435761u + round));
      }
    }
  }
  std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>
      text(2 * kLargeBlockBytes, 'x');
  text.append("end");
  EXPECT_EQ(text.substr(text.size() - 4), "xend");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
