// Concurrent; CI also runs this under ThreadSanitizer.
#include "cloud/internal/background_threads_impl.h"
#include "cloud/internal/default_completion_queue_impl.h"
#include "cloud/internal/rest_completion_queue_impl.h"
#include "cloud/log.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::HasSubstr;
using std::chrono::milliseconds;

// Keeps each logged message for later checks. The mutex is needed because pool threads log while
// the test thread may read, and for the same reason lines() hands out a copy made under the lock.
class CapturingBackend : public LogBackend {
 public:
  void Process(LogRecord const& r) override {
    std::lock_guard<std::mutex> lk(mu_);
    lines_.push_back(r.message);
  }
  void ProcessWithOwnership(LogRecord r) override { Process(r); }
  void Flush() override {}
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lk(mu_);
    return lines_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Blocks until `n` functions are running on `cq` at the same time; proves
// that at least n + 1 threads serve it (one stays free for events).
bool RunConcurrently(CompletionQueue cq, int n) {
  std::mutex mu;
  std::condition_variable cv;
  int arrived = 0;
  std::atomic<int> succeeded{0};
  std::atomic<int> finished{0};
  for (int i = 0; i != n; ++i) {
    // The callbacks capture this function's locals by reference, so the function must not return
    // before all `n` of them have finished.
    cq.RunAsync([&] {
      std::unique_lock<std::mutex> lk(mu);
      ++arrived;
      cv.notify_all();
      // Waiting releases `mu`, which lets the other callbacks arrive. With too few threads the
      // early callbacks time out after five seconds and are not counted, so the result is false
      // instead of a hang.
      if (cv.wait_for(lk, std::chrono::seconds(5),
                      [&] { return arrived == n; })) {
        ++succeeded;
      }
      // Counted and notified with `mu` still held: the waiting caller cannot wake up, return and
      // destroy `cv` until this callback has let go of the lock.
      ++finished;
      cv.notify_all();
    });
  }
  std::unique_lock<std::mutex> lk(mu);
  cv.wait(lk, [&] { return finished.load() == n; });
  return succeeded.load() == n;
}

TEST(BackgroundThreadsTest, FactoryChoosesTheKindFromOptions) {
  CompletionQueue supplied;
  int factory_calls = 0;
  struct Case {
    std::string name;
    Options options;
    bool customer_supplied;
    // Expected pool_size(). It is not read for the supplied queue, which has no pool to measure.
    std::size_t threads;
  };
  std::vector<Case> cases = {
      {"no option", Options{}, false, 1},
      {"size zero", Options{}.set<GrpcBackgroundThreadPoolSizeOption>(0), false,
       1},
      {"size four", Options{}.set<GrpcBackgroundThreadPoolSizeOption>(4), false,
       4},
      {"supplied queue wins over size",
       Options{}
           .set<GrpcCompletionQueueOption>(supplied)
           .set<GrpcBackgroundThreadPoolSizeOption>(4),
       true, 0},
      {"supplied factory",
       Options{}.set<GrpcBackgroundThreadsFactoryOption>([&] {
         ++factory_calls;
         return std::make_unique<AutomaticallyCreatedBackgroundThreadsImpl<>>(
             2);
       }),
       false, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto factory = MakeBackgroundThreadsFactory(c.options);
    auto threads = factory();
    ASSERT_NE(threads, nullptr);
    if (c.customer_supplied) {
      EXPECT_NE(dynamic_cast<CustomerSuppliedBackgroundThreads*>(threads.get()),
                nullptr);
      // Nothing calls Run() on `supplied` in this test, so the timer check below is meant for
      // pools alone.
      continue;
    }
    auto* pool = dynamic_cast<AutomaticallyCreatedBackgroundThreadsImpl<>*>(
        threads.get());
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->pool_size(), c.threads);
    // A timer that completes shows that a thread is really serving the queue, which the pool size
    // by itself does not.
    auto timer = threads->cq().MakeRelativeTimer(milliseconds(0));
    EXPECT_TRUE(timer.get().ok());
  }
  // One case sets a factory and each case calls its factory once, so a count other than 1 means
  // the option was ignored or called too often.
  EXPECT_EQ(factory_calls, 1);
  supplied.Shutdown();
}

TEST(BackgroundThreadsTest, AllThreadsServeTheQueue) {
  AutomaticallyCreatedBackgroundThreadsImpl<> pool(4);
  EXPECT_EQ(pool.pool_size(), 4u);
  // Deferred work is spread over the threads inside Run() when it arrives:
  // wait until all four are there.
  auto impl = std::dynamic_pointer_cast<DefaultCompletionQueueImpl>(
      GetCompletionQueueImpl(pool.cq()));
  // The thread count is read from the concrete queue implementation, so the test stops here if the
  // pool's default queue is of another type.
  ASSERT_NE(impl, nullptr);
  while (impl->running_thread_count() != 4) std::this_thread::yield();
  // Three callbacks meet inside the queue: only possible when at least
  // three threads drain it.
  EXPECT_TRUE(RunConcurrently(pool.cq(), 3));
}

TEST(BackgroundThreadsTest, CustomerSuppliedQueueOutlivesItsHolder) {
  CompletionQueue cq;
  // The runner gets its own copy of the handle and stands in for a caller who serves the queue.
  std::thread runner([cq]() mutable { cq.Run(); });
  {
    auto holder = MakeBackgroundThreadsFactory(
        Options{}.set<GrpcCompletionQueueOption>(cq))();
    EXPECT_TRUE(holder->cq().MakeRelativeTimer(milliseconds(0)).get().ok());
  }
  // The holder is gone by now; a second timer completes only if its destruction left the queue
  // open and the runner inside Run().
  EXPECT_TRUE(cq.MakeRelativeTimer(milliseconds(0)).get().ok());
  // Must come before the join, because the runner leaves Run() only after the queue is shut down.
  cq.Shutdown();
  runner.join();
}

TEST(BackgroundThreadsTest, ShutdownThenDestroyJoinsOnce) {
  AutomaticallyCreatedBackgroundThreadsImpl<> pool(3);
  // A handle taken before the shutdown still works as an object afterwards: the late timer
  // completes at once with kCancelled. The pool's destructor then runs Shutdown() a second time
  // and finds an empty vector, so no thread is joined twice.
  auto cq = pool.cq();
  pool.Shutdown();
  EXPECT_EQ(pool.pool_size(), 0u);
  auto late = cq.MakeRelativeTimer(milliseconds(0)).get();
  EXPECT_EQ(late.status().code(), StatusCode::kCancelled);
}

TEST(BackgroundThreadsTest, DestroyWithPendingTimerCancelsIt) {
  // Declared outside the block so that the future outlives the pool whose destructor has to
  // complete it.
  future<StatusOr<std::chrono::system_clock::time_point>> timer;
  auto const before = std::chrono::steady_clock::now();
  {
    AutomaticallyCreatedBackgroundThreadsImpl<> pool(2);
    timer = pool.cq().MakeRelativeTimer(std::chrono::seconds(60));
  }
  // The timer was cancelled, not waited for, then the threads joined: a
  // disconnect never waits on a backoff.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
  // A zero wait is enough: the destructor has joined the threads, so the cancellation must already
  // have been delivered.
  ASSERT_EQ(timer.wait_for(milliseconds(0)), std::future_status::ready);
  EXPECT_EQ(timer.get().status().code(), StatusCode::kCancelled);
}

TEST(BackgroundThreadsTest, ShutdownFromOwnThreadDetachesAndLogs) {
  auto backend = std::make_shared<CapturingBackend>();
  auto id = LogSink::Instance().AddBackend(backend);

  struct Case {
    std::string name;
    std::size_t threads;
  };
  // Covers a pool with no other thread to join and one where two other threads are joined in the
  // ordinary way.
  for (auto const& c : {Case{"single thread", 1}, Case{"pool", 3}}) {
    SCOPED_TRACE(c.name);
    auto pool =
        std::make_unique<AutomaticallyCreatedBackgroundThreadsImpl<>>(c.threads);
    // The work is queued through a separate handle, so the test thread does not touch `pool` while
    // the callback resets it. It reads `pool` again after the future is ready, which orders the
    // two accesses.
    auto cq = pool->cq();
    promise<void> done;
    auto f = done.get_future();
    cq.RunAsync([&] {
      pool.reset();  // destroys the pool on one of its own threads
      done.set_value();
    });
    // The limited wait makes a thread that blocks on joining itself show up as a failed
    // expectation.
    EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pool, nullptr);
  }
  LogSink::Instance().RemoveBackend(id);
  auto lines = backend->lines();
  // One line per case: Shutdown() reports just the thread whose id is its own, so even the pool of
  // three logs once.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("Shutdown error: "));
}

TEST(BackgroundThreadsTest, RestQueuePool) {
  AutomaticallyCreatedBackgroundThreadsImpl<RestPureCompletionQueue> pool(1);
  std::atomic<std::thread::id> ran_on{};
  promise<void> done;
  auto f = done.get_future();
  pool.cq().RunAsync([&] {
    ran_on = std::this_thread::get_id();
    done.set_value();
  });
  f.get();
  // The callback stores its id before it completes the promise, so after get() the value is the id
  // of the thread that served the queue, not the initial empty id.
  EXPECT_NE(ran_on.load(), std::this_thread::get_id());
  auto cq = pool.cq();
  pool.Shutdown();
  EXPECT_EQ(cq.MakeRelativeTimer(milliseconds(1)).get().status().code(),
            StatusCode::kCancelled);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
