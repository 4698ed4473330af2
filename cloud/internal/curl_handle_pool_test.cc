/*
 * These tests check the pool's bookkeeping without libcurl, using addresses of ints as handles.
 * The first checks the trim arithmetic alone, the next follows idle and active counts through
 * single-threaded sequences, and the last has threads share one pool. Nothing is really destroyed,
 * so the returned lists serve only as evidence of what left the pool.
 */
#include "cloud/internal/curl_handle_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::testing::ElementsAre;

// The result is the smaller of two excesses. For 30 live, 10 idle and a maximum of 10, the live
// excess is 20 and the idle set is 5 above half, so 5 go.
TEST(PoolTrimCount, Arithmetic) {
  struct Case {
    std::size_t active, idle, maximum, trimmed;
  } const cases[] = {
      {12, 10, 10, 2}, {30, 10, 10, 5}, {10, 10, 10, 0}, {9, 9, 10, 0},
      {11, 10, 10, 1}, {3, 1, 1, 1},    {1, 0, 0, 0},    {5, 4, 4, 1},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(PoolTrimCount(c.active, c.idle, c.maximum), c.trimmed)
        << c.active << "," << c.idle << "," << c.maximum;
  }
}

// Fake handles: addresses of ints.
struct FakeHandles {
  std::vector<int> storage = std::vector<int>(64);
  int* operator[](std::size_t i) { return &storage[i]; }
};

// With 30 live and 10 idle, the next return trims 5 and then adds itself: 10 - 5 + 1 = 6 idle and
// 30 - 5 = 25 live.
TEST(HandlePool, LifoTrimAndDiscard) {
  struct Case {
    std::size_t live, idle, idle_after, live_after;
  } const cases[] = {{12, 10, 9, 10}, {30, 10, 6, 25}, {12, 5, 6, 12}};
  for (auto const& c : cases) {
    FakeHandles h;
    HandlePool<int> pool(10);
    // Take on an empty pool only raises the live count; the test supplies the handle itself when
    // it returns one.
    for (std::size_t i = 0; i != c.live; ++i) EXPECT_EQ(pool.Take(), nullptr);
    for (std::size_t i = 0; i != c.idle; ++i) {
      EXPECT_TRUE(pool.Return(h[i], HandleDisposition::kKeep).empty());
    }
    auto destroyed = pool.Return(h[c.idle], HandleDisposition::kKeep);
    EXPECT_EQ(pool.idle(), c.idle_after);
    EXPECT_EQ(pool.active(), c.live_after);
    // The oldest idle handles go first.
    for (std::size_t i = 0; i != destroyed.size(); ++i) {
      EXPECT_EQ(destroyed[i], h[i]);
    }
  }
  FakeHandles h;
  HandlePool<int> pool(10);
  pool.Take();
  pool.Take();
  pool.Return(h[0], HandleDisposition::kKeep);
  pool.Return(h[1], HandleDisposition::kKeep);
  EXPECT_EQ(pool.Take(), h[1]);
  EXPECT_THAT(pool.Return(h[1], HandleDisposition::kDiscard), ElementsAre(h[1]));
  EXPECT_EQ(pool.active(), 1U);
  EXPECT_EQ(pool.idle(), 1U);
  EXPECT_TRUE(pool.Return(nullptr, HandleDisposition::kDiscard).empty());
  EXPECT_EQ(pool.active(), 1U);
  EXPECT_THAT(pool.Drain(), ElementsAre(h[0]));
  EXPECT_EQ(pool.active(), 0U);
}

// Run under ThreadSanitizer in CI: many threads take and return handles.
TEST(HandlePool, ConcurrentTakeAndReturn) {
  HandlePool<int> pool(4);
  constexpr int kThreads = 8;
  constexpr int kRounds = 500;
  std::vector<int> storage(kThreads * kRounds);
  std::vector<std::thread> threads;
  for (int t = 0; t != kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i != kRounds; ++i) {
        int* h = pool.Take();
        // The index is unique to a thread and round, so two threads never create the same handle.
        if (h == nullptr) h = &storage[t * kRounds + i];
        pool.Return(h, i % 7 == 0 ? HandleDisposition::kDiscard
                                  : HandleDisposition::kKeep);
      }
    });
  }
  for (auto& t : threads) t.join();
  // Every handle came back, so each live one is idle, and never more than
  // the maximum stays.
  EXPECT_EQ(pool.idle(), pool.active());
  // A handle being returned still counts as live, so with 4 idle at least 5 are live and at least
  // one is trimmed first.
  EXPECT_LE(pool.idle(), 4U);
  pool.Drain();
  EXPECT_EQ(pool.active(), 0U);
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
