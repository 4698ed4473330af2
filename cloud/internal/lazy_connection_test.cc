// The concurrent first use runs in the ThreadSanitizer build too.
#include "cloud/internal/lazy_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// `id` holds the count of factory runs at the time the object was made.
struct Connection {
  int id;
};

TEST(LazyConnectionTest, MadeOnFirstUseOnly) {
  int made = 0;
  // The counter is captured by reference and so has to be declared before the holder that keeps
  // the lambda.
  LazyConnection<Connection> lazy([&made] {
    ++made;
    return std::make_shared<Connection>(Connection{made});
  });
  EXPECT_EQ(made, 0);
  auto const first = lazy.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(made, 1);
  // Compares the pointers, so an equal but separate connection would fail.
  EXPECT_EQ(lazy.get(), first);
  EXPECT_EQ(made, 1);
}

TEST(LazyConnectionTest, NeverUsedIsNeverMade) {
  int made = 0;
  {
    // The inner scope destroys the holder before the count is checked, which covers its destructor
    // as well.
    LazyConnection<Connection> lazy([&made] {
      ++made;
      return std::make_shared<Connection>(Connection{made});
    });
  }
  EXPECT_EQ(made, 0);
}

TEST(LazyConnectionTest, ConcurrentFirstUseMakesOne) {
  std::atomic<int> made{0};
  LazyConnection<Connection> lazy(
      [&made] { return std::make_shared<Connection>(Connection{++made}); });
  constexpr int kThreads = 8;
  std::vector<std::shared_ptr<Connection>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i != kThreads; ++i) {
    // Each thread writes only its own element of a vector sized beforehand, so the writes need no
    // lock; the joins below make them visible to the checks.
    threads.emplace_back([&lazy, &seen, i] { seen[i] = lazy.get(); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 1);
  for (auto const& s : seen) EXPECT_EQ(s, seen.front());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
