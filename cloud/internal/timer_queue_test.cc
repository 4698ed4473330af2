// Concurrent; CI also runs this under ThreadSanitizer.
#include "cloud/internal/timer_queue.h"
#include "cloud/internal/rest_completion_queue_impl.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::ElementsAre;
using std::chrono::milliseconds;
using std::chrono::system_clock;
using TimerFuture = future<StatusOr<system_clock::time_point>>;

// A TimerQueue served by `n` threads, shut down and joined at the end.
class ServedTimerQueue {
 public:
  // Each thread's lambda holds its own `shared_ptr`, so the queue stays alive for as long as
  // Service() runs on it.
  explicit ServedTimerQueue(int n) {
    for (int i = 0; i != n; ++i) threads_.emplace_back([q = q_] { q->Service(); });
  }
  ~ServedTimerQueue() { Stop(); }
  // May run twice, once from a test and again from the destructor; the `joinable()` check makes
  // the second call skip threads that are already joined.
  void Stop() {
    q_->Shutdown();
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  }
  TimerQueue& queue() { return *q_; }
  std::thread::id first_thread() const { return threads_.front().get_id(); }

 private:
  // Declared before `threads_` because the constructor copies `q_` into the threads it starts.
  std::shared_ptr<TimerQueue> q_ = TimerQueue::Create();
  std::vector<std::thread> threads_;
};

// Records the order in which timers complete.
class Recorder {
 public:
  // Stores the future of the continuation, not of the timer, so that Wait() returns only after the
  // name has been appended. A failed timer is logged as "name:message". The continuation captures
  // `this`, so the recorder must outlive the timers it tracks.
  void Track(TimerFuture f, std::string name) {
    futures_.push_back(f.then([this, name](TimerFuture f) {
      auto r = f.get();
      std::lock_guard<std::mutex> lk(mu_);
      order_.push_back(r.ok() ? name : name + ":" + r.status().message());
    }));
  }
  std::vector<std::string> Wait() {
    // Waits before taking `mu_`: the continuations need that mutex to record their names, and
    // holding it here would deadlock.
    for (auto& f : futures_) f.get();
    std::lock_guard<std::mutex> lk(mu_);
    return order_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> order_;
  std::vector<future<void>> futures_;
};

TEST(TimerQueueTest, FiresInDeadlineThenSchedulingOrder) {
  struct Case {
    std::string name;
    int threads;
  };
  for (auto const& c : {Case{"one thread", 1}, Case{"three threads", 3}}) {
    SCOPED_TRACE(c.name);
    ServedTimerQueue q(c.threads);
    // The deadlines fall about 10, 30, 30 and 50 ms from now, while the calls below are made in a
    // different order, so sorting by deadline is what puts "early" first.
    auto const base = system_clock::now() + milliseconds(30);
    Recorder r;
    r.Track(q.queue().Schedule(base + milliseconds(20)), "late");
    r.Track(q.queue().Schedule(base), "tie-1");
    r.Track(q.queue().Schedule(base), "tie-2");
    r.Track(q.queue().Schedule(base - milliseconds(20)), "early");
    // A single thread finishes one timer's continuation before it takes the next timer, which
    // makes the recorded order exact.
    if (c.threads == 1) {
      EXPECT_THAT(r.Wait(), ElementsAre("early", "tie-1", "tie-2", "late"));
    } else {
      // With several threads continuations may overlap; each fires once.
      EXPECT_THAT(r.Wait(), ::testing::UnorderedElementsAre(
                                "early", "tie-1", "tie-2", "late"));
    }
  }
}

TEST(TimerQueueTest, EarlierTimerWakesTheServicingThread) {
  ServedTimerQueue q(1);
  // At 48 hours the deadline is beyond the longest single wait of the servicing thread, so the
  // thread sleeps for the capped time unless it is notified.
  auto far = q.queue().Schedule(system_clock::now() + std::chrono::hours(48));
  // Once a due timer has fired, the servicing thread has gone back to
  // waiting for the far one.
  EXPECT_TRUE(q.queue().Schedule(system_clock::now()).get().ok());
  // Measured on the steady clock, so adjustments of the wall clock do not distort the result. The
  // 5 second limit is generous for a 10 ms timer but far shorter than the wait for `far`.
  auto const start = std::chrono::steady_clock::now();
  auto soon = q.queue().Schedule(system_clock::now() + milliseconds(10));
  EXPECT_TRUE(soon.get().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Cancelled while the queue is still running, so the message is the one from Cancel() and not
  // the shutdown one.
  EXPECT_TRUE(far.cancel());
  auto r = far.get();
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  EXPECT_EQ(r.status().message(), "Timer cancelled");
}

// `first` is scheduled first, but the 20 ms timer sorts ahead of it. Removing the hour-long timer
// must not disturb the other, which still completes with OK.
TEST(TimerQueueTest, CancelFirstMakesServiceWaitForTheNext) {
  ServedTimerQueue q(1);
  auto first = q.queue().Schedule(system_clock::now() + std::chrono::hours(1));
  auto second = q.queue().Schedule(system_clock::now() + milliseconds(20));
  EXPECT_TRUE(first.cancel());
  EXPECT_EQ(first.get().status().code(), StatusCode::kCancelled);
  EXPECT_TRUE(second.get().ok());
}

TEST(TimerQueueTest, CancelAfterFiringChangesNothing) {
  ServedTimerQueue q(1);
  auto deadline = system_clock::now();
  auto f = q.queue().Schedule(deadline);
  // Waits without consuming the future, so that `cancel()` can be tried on a timer that has
  // already completed. The value must then still be the exact deadline passed in, not the time at
  // which it fired.
  ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(f.cancel());
  auto r = f.get();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, deadline);
}

// Both cases yield the same code and message, so the function name in the error metadata tells the
// paths apart: Service() drains a pending timer, while Schedule() rejects a late one.
TEST(TimerQueueTest, Shutdown) {
  struct Case {
    std::string name;
    bool schedule_before_shutdown;
    std::string function;
  };
  std::vector<Case> cases = {
      {"pending timer", true, "Service"},
      {"schedule after shutdown", false, "Schedule"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ServedTimerQueue q(2);
    TimerFuture f;
    if (c.schedule_before_shutdown) {
      f = q.queue().Schedule(system_clock::now() + std::chrono::hours(1));
    }
    // Joins the threads, so the pending timer has been drained by the time this returns.
    q.Stop();
    if (!c.schedule_before_shutdown) {
      f = q.queue().Schedule(system_clock::now());
      // A zero wait suffices because Schedule() returns a future that is already satisfied once
      // the queue is shut down.
      EXPECT_EQ(f.wait_for(milliseconds(0)), std::future_status::ready);
    }
    auto r = f.get();
    EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
    EXPECT_EQ(r.status().message(), "TimerQueue shutdown");
    EXPECT_EQ(
        r.status().error_info().metadata().at("kvtool-cpp.source.function"),
        c.function);
  }
}

// No thread calls Service(), so even a timer that is due stays in the map. Leaving the block drops
// the last reference to the queue, and destroying the unsatisfied promise makes `get()` throw.
TEST(TimerQueueTest, DestroyedQueueBreaksPendingPromises) {
  TimerFuture f;
  {
    auto q = TimerQueue::Create();
    f = q->Schedule(system_clock::now());
  }
  EXPECT_THROW(f.get(), std::future_error);
}

TEST(TimerQueueTest, ContinuationsMayScheduleOnTheSameQueue) {
  ServedTimerQueue q(1);
  // The continuation runs on the only servicing thread and locks the queue's mutex again through
  // Schedule(); it would deadlock if promises were completed under that lock. The thread must then
  // return to its loop to fire the second timer.
  auto chained = q.queue().Schedule(system_clock::now()).then(
      [&](TimerFuture) { return q.queue().Schedule(system_clock::now()); });
  EXPECT_TRUE(chained.get().ok());
}

TEST(RestPureCompletionQueueTest, RunAsyncRunsInOrderBeforeTimers) {
  RestPureCompletionQueue cq;
  std::mutex mu;
  std::vector<std::string> order;
  auto log = [&](std::string s) {
    std::lock_guard<std::mutex> lk(mu);
    order.push_back(std::move(s));
  };
  // Queued before any thread serves the queue: deferred work goes first.
  auto timer = cq.MakeDeadlineTimer(system_clock::now() - milliseconds(1))
                   .then([&](TimerFuture) { log("timer"); });
  for (int i = 0; i != 5; ++i) {
    cq.RunAsync([&, i] { log("fn" + std::to_string(i)); });
  }
  std::thread::id ran_on;
  promise<void> done;
  auto f = done.get_future();
  // `ran_on` is written before the promise is satisfied and read after `f.get()`, which orders the
  // two accesses without a lock.
  cq.RunAsync([&] {
    ran_on = std::this_thread::get_id();
    done.set_value();
  });
  // The thread runs a copy of `cq` that shares its state with the original: it serves the work
  // queued above and returns after the Shutdown() call below.
  std::thread t([cq]() mutable { cq.Run(); });
  f.get();
  // Returns once the "timer" entry has been logged, the last write to `order`, so the vector can
  // be read below without `mu`.
  timer.get();
  EXPECT_EQ(ran_on, t.get_id());
  EXPECT_THAT(order,
              ElementsAre("fn0", "fn1", "fn2", "fn3", "fn4", "timer"));
  cq.Shutdown();
  t.join();

  // After shutdown the function runs at once on the calling thread.
  std::thread::id late;
  cq.RunAsync([&] { late = std::this_thread::get_id(); });
  EXPECT_EQ(late, std::this_thread::get_id());
}

TEST(RestPureCompletionQueueTest, CancelAllLeavesTimersRunning) {
  RestPureCompletionQueue cq;
  std::thread t([cq]() mutable { cq.Run(); });
  auto timer = cq.MakeRelativeTimer(milliseconds(10));
  // The timer must still complete with OK, not with CANCELLED.
  cq.CancelAll();
  EXPECT_TRUE(timer.get().ok());
  cq.Shutdown();
  t.join();
}

TEST(RestPureCompletionQueueTest, RelativeTimerDeadline) {
  struct Case {
    std::string name;
    std::chrono::nanoseconds duration;
  };
  RestPureCompletionQueue cq;
  cq.Shutdown();  // nothing fires; only the deadline arithmetic matters
  for (auto const& c :
       {Case{"150ns", std::chrono::nanoseconds(150)},
        Case{"saturates", std::chrono::nanoseconds::max()}}) {
    SCOPED_TRACE(c.name);
    // With the queue already shut down the timer is cancelled at once, so `get()` does not block
    // even for the longest duration.
    auto r = cq.MakeRelativeTimer(c.duration).get();
    EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  }
  auto const now = system_clock::now();
  // The 150 ns must survive exactly, with no rounding to a coarser unit.
  EXPECT_EQ(SaturatingDeadline(now, std::chrono::nanoseconds(150)),
            now + std::chrono::nanoseconds(150));
  EXPECT_EQ(SaturatingDeadline(now, std::chrono::nanoseconds::max()),
            system_clock::time_point::max());
  // No saturation here: with `now` after the epoch, adding the most negative duration still lands
  // inside the clock's range.
  EXPECT_EQ(SaturatingDeadline(now, std::chrono::nanoseconds::min()),
            now + std::chrono::nanoseconds::min());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
