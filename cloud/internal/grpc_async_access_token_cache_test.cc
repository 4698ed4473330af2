// The asynchronous access-token cache over a scripted token source and a
// completion queue that runs deferred work only when the test says so; the
// last case uses real background threads and runs under ThreadSanitizer.
#include "cloud/internal/grpc_async_access_token_cache.h"

#include <gmock/gmock.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/background_threads.h"
#include "testing/client/manual_completion_queue.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::ManualCompletionQueue;
using ::testing::ElementsAre;

using Clock = std::chrono::system_clock;
using std::chrono::seconds;

// A token source whose answers the test gives, one per source call.
class ScriptedSource {
 public:
  AsyncTokenSource Source() {
    return [this](CompletionQueue&) {
      std::lock_guard<std::mutex> lk(mu_);
      ++calls_;
      pending_.emplace_back();
      return pending_.back().get_future();
    };
  }
  int calls() {
    std::lock_guard<std::mutex> lk(mu_);
    return calls_;
  }
  // Answers the oldest open source call.
  void Answer(StatusOr<AccessToken> value) {
    promise<StatusOr<AccessToken>> p;
    {
      std::lock_guard<std::mutex> lk(mu_);
      ASSERT_FALSE(pending_.empty());
      p = std::move(pending_.front());
      pending_.pop_front();
    }
    p.set_value(std::move(value));
  }

 private:
  std::mutex mu_;
  int calls_ = 0;
  std::deque<promise<StatusOr<AccessToken>>> pending_;
};

class GrpcAsyncAccessTokenCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_.reset();
    source_ = std::make_unique<ScriptedSource>();
    queue_ = ManualCompletionQueue::Create();
    cache_ = GrpcAsyncAccessTokenCache::Make(queue_->cq(), source_->Source());
  }

  // Fills the cache with a token expiring at `expiration`.
  void Prime(Clock::time_point expiration) {
    auto f = cache_->AsyncGetToken(Clock::now());
    source_->Answer(AccessToken{"primed", expiration});
    queue_->RunQueued();
    ASSERT_TRUE(f.get().ok());
  }

  static bool Ready(future<StatusOr<AccessToken>> const& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  std::unique_ptr<ScriptedSource> source_;
  std::shared_ptr<ManualCompletionQueue> queue_;
  std::shared_ptr<GrpcAsyncAccessTokenCache> cache_;
};

TEST_F(GrpcAsyncAccessTokenCacheTest, ThresholdsTable) {
  struct Case {
    std::string name;
    seconds left;
    bool returned;
    bool refreshes;
  };
  std::vector<Case> const cases = {
      {"29 s left", seconds(29), false, true},
      {"exactly 30 s left", seconds(30), true, true},
      {"exactly 300 s left", seconds(300), true, true},
      {"301 s left", seconds(301), true, false},
      {"400 s left", seconds(400), true, false},
  };
  auto const expiration = Clock::now() + std::chrono::hours(2);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Prime(expiration);
    auto const before = source_->calls();
    auto f = cache_->AsyncGetToken(expiration - c.left);
    EXPECT_EQ(Ready(f), c.returned);
    if (c.returned) {
      auto token = f.get();
      ASSERT_TRUE(token.ok());
      EXPECT_EQ(token->token, "primed");
    }
    EXPECT_EQ(source_->calls() - before, c.refreshes ? 1 : 0);
    // The synchronous form agrees for a usable token.
    if (c.returned) {
      auto sync = cache_->GetToken(expiration - c.left, Clock::now());
      ASSERT_TRUE(sync.ok());
      EXPECT_EQ(sync->token, "primed");
      // A refresh is running already: no second source call.
      EXPECT_EQ(source_->calls() - before, c.refreshes ? 1 : 0);
    }
  }
}

TEST_F(GrpcAsyncAccessTokenCacheTest, EarlyLookupsShareOneCallInOrder) {
  std::vector<int> order;
  auto first = cache_->AsyncGetToken(Clock::now()).then([&](auto f) {
    order.push_back(1);
    return f.get();
  });
  auto second = cache_->AsyncGetToken(Clock::now()).then([&](auto f) {
    order.push_back(2);
    return f.get();
  });
  EXPECT_EQ(source_->calls(), 1);
  auto const expiration = Clock::now() + std::chrono::hours(1);
  source_->Answer(AccessToken{"t1", expiration});
  // Completed on the queue's threads, not inline.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(queue_->RunQueued(), 2U);
  EXPECT_THAT(order, ElementsAre(1, 2));
  EXPECT_EQ(first.get()->token, "t1");
  EXPECT_EQ(second.get()->token, "t1");
  // Cached now: no further source call.
  EXPECT_EQ(cache_->AsyncGetToken(Clock::now()).get()->token, "t1");
  EXPECT_EQ(source_->calls(), 1);
}

TEST_F(GrpcAsyncAccessTokenCacheTest, FailureReachesEveryWaiter) {
  auto a = cache_->AsyncGetToken(Clock::now());
  auto b = cache_->AsyncGetToken(Clock::now());
  source_->Answer(Status(StatusCode::kPermissionDenied, "denied"));
  queue_->RunQueued();
  EXPECT_EQ(a.get().status().code(), StatusCode::kPermissionDenied);
  EXPECT_EQ(b.get().status().code(), StatusCode::kPermissionDenied);
  EXPECT_EQ(source_->calls(), 1);
  // No backoff inside: the next lookup calls again.
  auto c = cache_->AsyncGetToken(Clock::now());
  EXPECT_EQ(source_->calls(), 2);
  source_->Answer(AccessToken{"t2", Clock::now() + std::chrono::hours(1)});
  queue_->RunQueued();
  EXPECT_EQ(c.get()->token, "t2");
}

TEST_F(GrpcAsyncAccessTokenCacheTest, AgeingTokenServedWhileSourceFails) {
  auto const expiration = Clock::now() + std::chrono::hours(1);
  Prime(expiration);
  auto const now = expiration - seconds(100);
  EXPECT_EQ(cache_->AsyncGetToken(now).get()->token, "primed");
  EXPECT_EQ(source_->calls(), 2);
  source_->Answer(Status(StatusCode::kUnavailable, "try later"));
  queue_->RunQueued();
  // Still the old token, and a new refresh since none runs.
  EXPECT_EQ(cache_->AsyncGetToken(now).get()->token, "primed");
  EXPECT_EQ(source_->calls(), 3);
}

// Destroying the cache completes its waiters (no broken promise) and a
// result arriving later is ignored.
TEST_F(GrpcAsyncAccessTokenCacheTest, DestroyedCacheCompletesWaiters) {
  auto f = cache_->AsyncGetToken(Clock::now());
  cache_.reset();
  ASSERT_TRUE(Ready(f));
  auto result = f.get();
  EXPECT_EQ(result.status().code(), StatusCode::kUnavailable);
  EXPECT_EQ(result.status().message(), "access token cache shut down");
  source_->Answer(AccessToken{"late", Clock::now() + std::chrono::hours(1)});
  EXPECT_EQ(queue_->RunQueued(), 0U);
}

// A completion the shut-down queue drops unrun completes its waiter.
TEST_F(GrpcAsyncAccessTokenCacheTest, DroppedCompletionCompletesWaiter) {
  auto f = cache_->AsyncGetToken(Clock::now());
  queue_->Shutdown();
  source_->Answer(AccessToken{"t", Clock::now() + std::chrono::hours(1)});
  ASSERT_TRUE(Ready(f));
  auto result = f.get();
  EXPECT_EQ(result.status().code(), StatusCode::kUnavailable);
  EXPECT_EQ(result.status().message(), "access token cache shut down");
}

// A queue nobody runs: the synchronous lookup gives up at its deadline.
TEST_F(GrpcAsyncAccessTokenCacheTest, SynchronousLookupEndsAtTheDeadline) {
  std::atomic<bool> done{false};
  std::thread answer([&] {
    // The source is called by the lookup; answering it leaves the
    // completion queued, where nobody runs it.
    while (source_->calls() == 0) std::this_thread::yield();
    source_->Answer(AccessToken{"t", Clock::now() + std::chrono::hours(1)});
    done = true;
  });
  auto result = cache_->GetToken(
      Clock::now(), Clock::now() + std::chrono::milliseconds(100));
  answer.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(result.status().code(), StatusCode::kDeadlineExceeded);
}

TEST_F(GrpcAsyncAccessTokenCacheTest, SynchronousLookupWaitsForTheRefresh) {
  StatusOr<AccessToken> result;
  std::thread caller([&] {
    result = cache_->GetToken(Clock::now(),
                              Clock::now() + std::chrono::minutes(5));
  });
  while (source_->calls() == 0) std::this_thread::yield();
  source_->Answer(AccessToken{"t", Clock::now() + std::chrono::hours(1)});
  ASSERT_TRUE(queue_->WaitForRunAsync(1));
  queue_->RunQueued();
  caller.join();
  ASSERT_TRUE(result.ok()) << result.status();
  EXPECT_EQ(result->token, "t");
}

// ThreadSanitizer: many callers on real background threads while the
// source keeps handing out tokens that are always due for a refresh.
TEST(GrpcAsyncAccessTokenCacheThreadsTest, ManyCallersAcrossRefreshes) {
  auto threads = MakeBackgroundThreadsFactory(
      Options{}.set<GrpcBackgroundThreadPoolSizeOption>(4))();
  std::atomic<int> issued{0};
  auto cq = threads->cq();
  auto cache = GrpcAsyncAccessTokenCache::Make(
      cq, [&issued](CompletionQueue& q) {
        promise<StatusOr<AccessToken>> p;
        auto f = p.get_future();
        auto n = ++issued;
        q.RunAsync([p = std::make_shared<decltype(p)>(std::move(p)), n] {
          p->set_value(AccessToken{"t" + std::to_string(n),
                                   Clock::now() + seconds(100)});
        });
        return f;
      });
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t != 8; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i != 200; ++i) {
        StatusOr<AccessToken> token =
            (t + i) % 2 == 0
                ? cache->GetToken(Clock::now(),
                                  Clock::now() + std::chrono::minutes(1))
                : cache->AsyncGetToken(Clock::now()).get();
        if (!token.ok() || token->token.empty()) ++failures;
      }
    });
  }
  for (auto& c : callers) c.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(issued.load(), 1);
  cache.reset();
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
