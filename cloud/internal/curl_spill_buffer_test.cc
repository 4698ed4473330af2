/*
 * Takes one ring through a partial read, a write that wraps, a refused write and a full drain,
 * where the outcome of a step depends on the state left by the steps before it.
 */
#include "cloud/internal/curl_spill_buffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

TEST(SpillBuffer, WrapsAndRefusesOverflow) {
  SpillBuffer spill;
  std::string const a(10000, 'a');
  std::string const b(6384, 'b');
  ASSERT_TRUE(spill.CopyFrom(a).ok());
  std::string out(9000, '\0');
  EXPECT_EQ(spill.MoveTo(absl::MakeSpan(out)), 9000U);
  // 1000 held at the end of the ring; the next bytes wrap to its start.
  std::string const c(15384, 'c');
  ASSERT_TRUE(spill.CopyFrom(c).ok());
  EXPECT_EQ(spill.free(), 0U);
  // The refused byte must leave the ring as it was, which the drain below confirms.
  auto overflow = spill.CopyFrom(absl::MakeConstSpan("x", 1));
  EXPECT_EQ(overflow.code(), StatusCode::kInternal);
  EXPECT_EQ(overflow.message(),
            "Attempted to write 1 bytes into SpillBuffer with only 0 bytes "
            "available");
  std::string all(SpillBuffer::kCapacity, '\0');
  EXPECT_EQ(spill.MoveTo(absl::MakeSpan(all)), SpillBuffer::kCapacity);
  // Oldest bytes come first: the 1000 left from a, then all 15384 of c, 16384 together.
  EXPECT_EQ(all, std::string(1000, 'a') + c);
  EXPECT_EQ(spill.size(), 0U);
  EXPECT_EQ(spill.MoveTo(absl::MakeSpan(all)), 0U);
  EXPECT_TRUE(spill.CopyFrom(b).ok());
  EXPECT_EQ(spill.size(), b.size());
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
