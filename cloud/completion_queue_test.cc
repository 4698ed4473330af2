// Concurrent; CI also runs this under ThreadSanitizer.
#include "cloud/completion_queue.h"
#include "cloud/internal/default_completion_queue_impl.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvel {
namespace cloud {
namespace {

using ::testing::HasSubstr;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// A queue served by `n` threads; shut down and joined at the end.
class RunningQueue {
 public:
  // The lambda holds its own copy of the handle, so the shared implementation lives at least as
  // long as the thread that runs it. It is mutable because Run() is not const.
  explicit RunningQueue(int n) {
    for (int i = 0; i != n; ++i) threads_.emplace_back([q = cq_]() mutable { q.Run(); });
  }
  // Destroying a std::thread that is still joinable ends the process, so the threads are joined
  // here even when a failed ASSERT leaves a test early.
  ~RunningQueue() { Stop(); }
  void Stop() {
    // Shutdown() alone lets pending timers run to their end, so an hour-long timer left by a test
    // would keep Run(), and the join below, waiting. Cancelling first prevents that.
    cq_.CancelAll();
    cq_.Shutdown();
    for (auto& t : threads_) {
      // The check lets the destructor follow an explicit Stop() without joining twice.
      if (t.joinable()) t.join();
    }
  }
  CompletionQueue& cq() { return cq_; }
  // Meaningful only before Stop(): a joined thread reports the default id. While the threads are
  // unjoined, a default id, such as one a callback never filled in, matches none of them.
  bool IsQueueThread(std::thread::id id) const {
    return std::any_of(threads_.begin(), threads_.end(),
                       [id](std::thread const& t) { return t.get_id() == id; });
  }

 private:
  CompletionQueue cq_;
  std::vector<std::thread> threads_;
};

TEST(CompletionQueueTest, Timers) {
  struct Case {
    std::string name;
    // The second parameter is an output: the time the timer should report. The cancelled cases
    // leave it alone, and it is not read for them.
    std::function<future<StatusOr<system_clock::time_point>>(
        CompletionQueue&, system_clock::time_point&)>
        start;
    bool expect_ok;
  };
  std::vector<Case> cases = {
      {"relative",
       [](CompletionQueue& cq, system_clock::time_point& expected) {
         // Reading the clock before the call gives a lower bound only. If the queue reads the
         // clock 1 ms later, its deadline is before + 6 ms, not before + 5 ms, which is why this
         // case is compared with GE below.
         auto const before = system_clock::now();
         auto f = cq.MakeRelativeTimer(milliseconds(5));
         expected = before + milliseconds(5);
         return f;
       },
       true},
      {"deadline in the past",
       [](CompletionQueue& cq, system_clock::time_point& expected) {
         // A deadline that has already passed still ends with ok, and the value reported is the
         // requested deadline, not the time at which the timer fired.
         expected = system_clock::now() - std::chrono::hours(1);
         return cq.MakeDeadlineTimer(expected);
       },
       true},
      {"deadline before the epoch",
       [](CompletionQueue& cq, system_clock::time_point& expected) {
         expected = system_clock::time_point{} - std::chrono::hours(1);
         return cq.MakeDeadlineTimer(expected);
       },
       true},
      {"earliest deadline",
       [](CompletionQueue& cq, system_clock::time_point& expected) {
         // The smallest value the clock can hold: subtracting anything from it overflows, so it
         // tests the conversion of the deadline at its limit.
         expected = system_clock::time_point::min();
         return cq.MakeDeadlineTimer(expected);
       },
       true},
      {"cancelled while armed",
       [](CompletionQueue& cq, system_clock::time_point&) {
         auto f = cq.MakeRelativeTimer(std::chrono::hours(1));
         // Only the first request counts: the second finds the cancellation already made and
         // returns false.
         EXPECT_TRUE(f.cancel());
         EXPECT_FALSE(f.cancel());
         return f;
       },
       false},
      {"huge duration is cancellable",
       [](CompletionQueue& cq, system_clock::time_point&) {
         // This many hours do not fit in a nanosecond count. MakeRelativeTimer clamps them to the
         // largest one, about 292 years for 64 bits; a value that wrapped to a negative duration
         // could fire before the cancel.
         auto f = cq.MakeRelativeTimer(std::chrono::hours::max());
         f.cancel();
         return f;
       },
       false},
  };
  RunningQueue q(1);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    system_clock::time_point expected;
    auto f = c.start(q.cq(), expected);
    auto r = f.get();
    if (c.expect_ok) {
      ASSERT_TRUE(r.ok()) << r.status();
      if (c.name != "relative") {
        EXPECT_EQ(*r, expected);
      } else {
        EXPECT_GE(*r, expected);
      }
      // A timer must not complete early: once its result is visible, the clock has reached the
      // reported time.
      EXPECT_GE(system_clock::now(), *r);
    } else {
      EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
      EXPECT_EQ(r.status().message(), "timer canceled");
      // at() throws when the key is absent, so a status without this metadata fails the test too.
      EXPECT_EQ(r.status().error_info().metadata().at(
                    "kvtool-cpp.source.function"),
                "Cancelled");
    }
  }
}

// No thread serves this queue, so the timer has to be completed inside MakeRelativeTimer itself.
// The zero wait is an ASSERT because get() on a pending future would block for good here.
TEST(CompletionQueueTest, TimerAfterShutdownIsCancelledAtOnce) {
  CompletionQueue cq;
  cq.Shutdown();
  auto f = cq.MakeRelativeTimer(std::chrono::hours(1));
  ASSERT_EQ(f.wait_for(milliseconds(0)), std::future_status::ready);
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  EXPECT_EQ(r.status().message(), "timer canceled");
  cq.Run();  // returns at once: nothing pending, queue shut down
}

TEST(CompletionQueueTest, TimerContinuationRunsOnAQueueThread) {
  RunningQueue q(2);
  std::thread::id ran_on;
  auto f = q.cq().MakeRelativeTimer(milliseconds(1)).then(
      [&](future<StatusOr<system_clock::time_point>> f) {
        // Written before the chained future is satisfied and read only after its get() returns, so
        // the id needs no lock.
        ran_on = std::this_thread::get_id();
        return f.get().ok();
      });
  EXPECT_TRUE(f.get());
  EXPECT_TRUE(q.IsQueueThread(ran_on));
}

TEST(CompletionQueueTest, CancelAllCancelsEveryPendingTimer) {
  RunningQueue q(2);
  std::vector<future<StatusOr<system_clock::time_point>>> timers;
  for (int i = 0; i != 20; ++i) {
    // A few fire on their own while the others are being cancelled.
    timers.push_back(q.cq().MakeRelativeTimer(
        i % 5 == 0 ? std::chrono::milliseconds(0) : std::chrono::hours(1)));
  }
  // Called while the zero-delay timers may be firing on the two queue threads, so a timer can
  // complete and be cancelled at about the same moment; the loop below requires that its future
  // ends either way.
  q.cq().CancelAll();
  int cancelled = 0;
  for (auto& t : timers) {
    auto r = t.get();
    if (!r.ok()) {
      EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
      ++cancelled;
    }
  }
  // The indexes 0, 5, 10 and 15 get a zero delay and may end either way. The other 16 wait an
  // hour, so only cancellation can have ended them; hence a lower bound and not an exact count.
  EXPECT_GE(cancelled, 16);
}

TEST(CompletionQueueTest, ShutdownWaitsForPendingTimersUnlessCancelled) {
  CompletionQueue cq;
  std::thread t([cq]() mutable { cq.Run(); });
  // The hour-long timer never fires here: it can only end by being
  // cancelled, and its continuation records whether that came before the
  // test asked for it.
  std::atomic<bool> cancel_requested{false};
  // The continuation pairs the flag's value at the moment the timer ended with the timer's result,
  // so the order of the two events can be checked afterwards.
  auto timer = cq.MakeRelativeTimer(std::chrono::hours(1))
                   .then([&](future<StatusOr<system_clock::time_point>> f) {
                     return std::make_pair(cancel_requested.load(), f.get());
                   });
  cq.Shutdown();
  EXPECT_EQ(timer.wait_for(milliseconds(0)), std::future_status::timeout);
  // Set before CancelAll() so that a continuation run by that cancellation reads true. False would
  // mean that something earlier, such as Shutdown(), ended the timer.
  cancel_requested = true;
  cq.CancelAll();
  auto const outcome = timer.get();
  EXPECT_TRUE(outcome.first) << "the timer ended before CancelAll";
  EXPECT_EQ(outcome.second.status().code(), StatusCode::kCancelled);
  // With its last timer gone and the queue shut down, Run() returns and the join ends.
  t.join();
}

// Nothing orders the threads' entry into Run() against Shutdown(): some may be inside already and
// others may arrive later. A single Shutdown() must release all four in both cases.
TEST(CompletionQueueTest, RunReturnsOnEveryThreadAfterShutdown) {
  CompletionQueue cq;
  std::atomic<int> returned{0};
  std::vector<std::thread> threads;
  for (int i = 0; i != 4; ++i) {
    threads.emplace_back([cq, &returned]() mutable {
      cq.Run();
      ++returned;
    });
  }
  cq.Shutdown();
  for (auto& t : threads) t.join();
  EXPECT_EQ(returned.load(), 4);
}

// The order is checked with one thread because several threads could run neighbouring functions at
// the same time.
TEST(CompletionQueueTest, RunAsyncSingleThreadRunsInOrderOnTheQueueThread) {
  RunningQueue q(1);
  std::mutex mu;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  promise<void> done;
  auto f = done.get_future();
  for (int i = 0; i != 10; ++i) {
    q.cq().RunAsync([&, i] {
      std::lock_guard<std::mutex> lk(mu);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      if (i == 9) done.set_value();
    });
  }
  f.get();
  // The tenth callback satisfies `done` while it still holds `mu`, so f.get() can return before
  // that callback ends. Taking the lock waits for it to let go; otherwise `mu` and `done` could be
  // destroyed while in use.
  std::lock_guard<std::mutex> lk(mu);
  EXPECT_THAT(order, ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
  for (auto id : threads) EXPECT_TRUE(q.IsQueueThread(id));
}

TEST(CompletionQueueTest, RunAsyncLetsTimersThroughOnOneThread) {
  // Each deferred function re-queues itself until a timer has fired: with
  // one thread this only ends if timer events interleave with the work.
  RunningQueue q(1);
  std::atomic<bool> fired{false};
  promise<void> done;
  auto f = done.get_future();
  auto timer = q.cq().MakeRelativeTimer(milliseconds(2)).then(
      [&](future<StatusOr<system_clock::time_point>>) { fired = true; });
  // The function captures itself by reference and queues a copy of itself, so there is more work
  // waiting until `fired` is seen. `spin` must outlive all of these copies.
  std::function<void()> spin = [&] {
    if (fired) {
      done.set_value();
      return;
    }
    q.cq().RunAsync(spin);
  };
  q.cq().RunAsync(spin);
  // The wait is bounded so that a timer starved by the deferred work is recorded as a failure
  // here.
  EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  timer.get();
}

// Queues 12 functions that block on a gate, with four threads in Run(). At most three of them may
// be held at once, leaving one thread to serve timer events.
TEST(CompletionQueueTest, RunAsyncLeavesOneThreadForEvents) {
  RunningQueue q(4);
  // Deferred work is spread over the threads inside Run() when it arrives:
  // wait until all four are there.
  auto impl = std::dynamic_pointer_cast<internal::DefaultCompletionQueueImpl>(
      internal::GetCompletionQueueImpl(q.cq()));
  ASSERT_NE(impl, nullptr);
  while (impl->running_thread_count() != 4) std::this_thread::yield();
  std::mutex mu;
  std::condition_variable cv;
  // `active` counts the callbacks holding a thread now and `max_active` the highest value it
  // reached. These counters and `open` are guarded by `mu`.
  int active = 0;
  int max_active = 0;
  int finished = 0;
  bool open = false;
  // Each callback holds its thread until the gate opens.
  for (int i = 0; i != 12; ++i) {
    q.cq().RunAsync([&] {
      std::unique_lock<std::mutex> lk(mu);
      max_active = std::max(max_active, ++active);
      cv.notify_all();
      // The wait releases `mu` while it blocks, so other callbacks can enter and be counted. The
      // predicate lets those that start after the gate has opened pass straight through.
      cv.wait(lk, [&] { return open; });
      --active;
      ++finished;
      cv.notify_all();
    });
  }
  {
    std::unique_lock<std::mutex> lk(mu);
    cv.wait(lk, [&] { return active >= 1; });
  }
  // Timer events still get through while the drainers are held.
  auto timer = q.cq().MakeRelativeTimer(milliseconds(1));
  // If all four threads were held at the gate, nothing could serve this timer and get() would not
  // return.
  EXPECT_TRUE(timer.get().ok());
  std::unique_lock<std::mutex> lk(mu);
  EXPECT_LE(max_active, 3);
  open = true;
  cv.notify_all();
  // Callbacks that found no thread earlier start only after the gate opens. Waiting for all 12
  // makes the second check of the maximum cover them, and keeps the locals they refer to alive
  // until they are done.
  cv.wait(lk, [&] { return finished == 12; });
  EXPECT_LE(max_active, 3);
  EXPECT_GE(max_active, 1);
}

TEST(CompletionQueueTest, RunAsyncNeverRunsInlineAndNotAfterShutdown) {
  std::atomic<int> runs{0};
  // After the move below, the queued function holds the only owner of the token, so `watch`
  // expires exactly when that function is destroyed.
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  {
    // The block ends the life of the last handle. The thread's copy is gone once it is joined, so
    // the implementation is destroyed before the checks that follow.
    CompletionQueue cq;
    promise<void> ran;
    auto ran_future = ran.get_future();
    cq.RunAsync([&runs, &ran] {
      ++runs;
      ran.set_value();
    });
    EXPECT_EQ(runs.load(), 0);  // no Run() thread yet
    std::thread t([cq]() mutable { cq.Run(); });
    // Makes sure the first function has run before the queue is shut down, so the count of 1 does
    // not depend on timing.
    ran_future.get();
    cq.Shutdown();
    t.join();
    cq.RunAsync([&runs, token = std::move(token)] { ++runs; });
  }
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(watch.expired());  // destroyed with the queue, never run
}

// Keeps the flags it was notified with, so a test can tell an operation that was never notified
// (empty) from one ended with false. Cancel() does nothing, so cancelling alone leaves no trace
// here.
class FakeOperation : public internal::AsyncGrpcOperation {
 public:
  void Cancel() override {}
  bool Notify(bool ok) override {
    notified.push_back(ok);
    return true;
  }
  std::vector<bool> notified;
};

TEST(CompletionQueueTest, StartOperation) {
  auto impl = std::make_shared<internal::DefaultCompletionQueueImpl>();
  auto op = std::make_shared<FakeOperation>();
  std::vector<void*> tags;
  auto record = [&](void* tag) { tags.push_back(tag); };
  impl->StartOperation(op, record);
  ASSERT_EQ(tags.size(), 1u);
  // The tag handed to the start function is the operation's own address, which is why starting the
  // same object twice gives a duplicate.
  EXPECT_EQ(tags[0], op.get());
  try {
    impl->StartOperation(op, record);
    ADD_FAILURE() << "duplicate tag accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_THAT(e.what(), HasSubstr("assertion failure: duplicate operation tag"));
  }
  // The duplicate is rejected before the start function is called, so nothing is started twice.
  EXPECT_EQ(tags.size(), 1u);

  impl->Shutdown();
  auto late = std::make_shared<FakeOperation>();
  impl->StartOperation(late, record);
  EXPECT_EQ(tags.size(), 1u);  // not started
  // After Shutdown() the operation is ended on the spot with false, before StartOperation returns.
  // The earlier one, still pending, hears nothing from Shutdown().
  EXPECT_THAT(late->notified, ::testing::ElementsAre(false));
  EXPECT_TRUE(op->notified.empty());
}

TEST(CompletionQueueTest, DestroyingAnUnservedQueueWithPendingTimers) {
  // The future and the operation are declared outside the block so that they outlive the queue and
  // show what its destruction did to them.
  future<StatusOr<system_clock::time_point>> f;
  auto op = std::make_shared<FakeOperation>();
  {
    CompletionQueue cq;
    f = cq.MakeRelativeTimer(std::chrono::hours(1));
    // Registered, but never handed to gRPC.
    std::dynamic_pointer_cast<internal::DefaultCompletionQueueImpl>(
        internal::GetCompletionQueueImpl(cq))
        ->StartOperation(op, [](void*) {});
  }
  // Nothing served the timer: destroying the queue cancelled it, and ended
  // the operation gRPC never had, instead of leaving either hanging.
  ASSERT_EQ(f.wait_for(milliseconds(0)), std::future_status::ready);
  EXPECT_EQ(f.get().status().code(), StatusCode::kCancelled);
  EXPECT_THAT(op->notified, ::testing::ElementsAre(false));
}

// An operation whose start function throws ends with ok == false and is not
// left registered; the exception reaches the caller.
TEST(CompletionQueueTest, StartOperationWhoseStartThrows) {
  auto impl = std::make_shared<internal::DefaultCompletionQueueImpl>();
  auto op = std::make_shared<FakeOperation>();
  EXPECT_THROW(impl->StartOperation(
                   op, [](void*) { throw std::runtime_error("no call"); }),
               std::runtime_error);
  EXPECT_THAT(op->notified, ::testing::ElementsAre(false));
  EXPECT_EQ(impl->pending_operation_count(), 0u);
  std::vector<void*> tags;
  // Reuses the same object, and so the same tag: a registration left behind by the failed start
  // would be reported as a duplicate here.
  impl->StartOperation(op, [&](void* tag) { tags.push_back(tag); });
  EXPECT_EQ(tags.size(), 1u);  // the tag is free again
}

// Timers made while another thread cancels everything: some are cancelled
// before they are armed. Each one completes, and once the queue has served
// every event none is still registered. Many timers firing together also
// read their deadlines while others are being armed (ThreadSanitizer).
TEST(CompletionQueueTest, TimersCancelledWhileBeingMadeAreNotLeftRegistered) {
  // The test keeps its own pointer to the implementation so that it can read the number of pending
  // operations after the runners have ended.
  auto impl = std::make_shared<internal::DefaultCompletionQueueImpl>();
  CompletionQueue cq(impl);
  std::vector<std::thread> runners;
  for (int i = 0; i != 3; ++i) {
    runners.emplace_back([cq]() mutable { cq.Run(); });
  }
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (!done.load()) cq.CancelAll();
  });
  std::vector<future<StatusOr<system_clock::time_point>>> timers;
  std::vector<system_clock::time_point> deadlines;
  for (int i = 0; i != 2000; ++i) {
    // For even i the deadline is already due when the timer is made, for odd i it lies 1 ms ahead,
    // so timers fire both during and shortly after their creation.
    auto const deadline = system_clock::now() + milliseconds(i % 2);
    deadlines.push_back(deadline);
    timers.push_back(cq.MakeDeadlineTimer(deadline));
  }
  done = true;
  canceller.join();
  for (std::size_t i = 0; i != timers.size(); ++i) {
    auto r = timers[i].get();
    if (r.ok()) {
      EXPECT_EQ(*r, deadlines[i]);
    } else {
      EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
    }
  }
  // A completed future does not show that the queue has finished with the timer's event. Only
  // after Shutdown() and the joins have the runners served them all, so the count is read last.
  cq.Shutdown();
  for (auto& t : runners) t.join();
  EXPECT_EQ(impl->pending_operation_count(), 0u);
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
