#include "cloud/odbc/tw_driver/internal/handles/connection_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(ConnectionSessionTest, TheFirstSessionAdoptedStaysUntilCleared) {
  ConnectionSession session;
  session.Adopt("");
  EXPECT_FALSE(session.has_id());
  session.Adopt("s-1");
  session.Adopt("s-2");
  EXPECT_EQ(session.id(), "s-1");
  session.Clear();
  EXPECT_EQ(session.id(), "");
  session.Adopt("s-2");
  EXPECT_EQ(session.id(), "s-2");
}

// Statements of one connection adopt and read the session at once (an
// asynchronous BEGIN beside requests of other statements): every reader
// sees no session or the one that won, and one wins.
TEST(ConnectionSessionTest, StatementsAdoptAndReadAtOnce) {
  ConnectionSession session;
  std::atomic<bool> go{false};
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i != 4; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      session.Adopt("session-" + std::to_string(i));
      session.set_transaction_open(true);
    });
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = session.id();
      (void)session.transaction_open();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  const std::string winner = session.id();
  EXPECT_EQ(winner.rfind("session-", 0), 0u);
  for (const auto& s : seen) EXPECT_TRUE(s.empty() || s == winner) << s;
  EXPECT_TRUE(session.transaction_open());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
