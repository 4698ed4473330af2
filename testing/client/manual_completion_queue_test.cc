// The last case crosses threads; CI also runs this under ThreadSanitizer.
#include "testing/client/manual_completion_queue.h"

#include <gmock/gmock.h>

#include <thread>

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

using ::testing::ElementsAre;
using TimerResult = StatusOr<std::chrono::system_clock::time_point>;

TEST(ManualCompletionQueueTest, TimersFireOnlyWhenAskedInOrder) {
  auto q = ManualCompletionQueue::Create();
  auto cq = q->cq();
  auto first = cq.MakeRelativeTimer(std::chrono::milliseconds(20));
  auto second = cq.MakeRelativeTimer(std::chrono::seconds(3));
  EXPECT_EQ(q->PendingTimers(), 2u);
  // A zero wait only polls the future; timeout means that it is not satisfied yet.
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)),
            std::future_status::timeout);
  EXPECT_THAT(q->TimerDurations(),
              ElementsAre(std::chrono::milliseconds(20), std::chrono::seconds(3)));

  ASSERT_TRUE(q->FireNextTimer());
  EXPECT_TRUE(first.get().ok());
  EXPECT_EQ(second.wait_for(std::chrono::seconds(0)),
            std::future_status::timeout);
  // Only the 3 s timer is left, so one fires, without any real waiting, and the next FireNextTimer
  // finds nothing.
  EXPECT_EQ(q->FireTimers(), 1u);
  EXPECT_TRUE(second.get().ok());
  EXPECT_FALSE(q->FireNextTimer());
}

TEST(ManualCompletionQueueTest, FireTimersLeavesTimersStartedByContinuations) {
  auto q = ManualCompletionQueue::Create();
  auto cq = q->cq();
  future<TimerResult> next;
  auto chained = cq.MakeRelativeTimer(std::chrono::milliseconds(1))
                     .then([&](future<TimerResult> f) {
                       // Runs inside FireTimers on this thread, so next is assigned before
                       // FireTimers returns. The count of 1 was taken earlier, which leaves the 2
                       // ms timer pending.
                       next = cq.MakeRelativeTimer(std::chrono::milliseconds(2));
                       return f.get().ok();
                     });
  EXPECT_EQ(q->FireTimers(), 1u);
  EXPECT_TRUE(chained.get());
  EXPECT_EQ(q->PendingTimers(), 1u);
  EXPECT_TRUE(q->FireNextTimer());
  EXPECT_TRUE(next.get().ok());
}

TEST(ManualCompletionQueueTest, CancelledTimerEndsCancelledWhenFired) {
  auto q = ManualCompletionQueue::Create();
  auto timer = q->cq().MakeRelativeTimer(std::chrono::seconds(1));
  // Only marks the timer: the future stays unsatisfied until the timer is fired below.
  EXPECT_TRUE(timer.cancel());
  EXPECT_EQ(q->CancelledTimers(), 1u);
  EXPECT_EQ(timer.wait_for(std::chrono::seconds(0)),
            std::future_status::timeout);
  ASSERT_TRUE(q->FireNextTimer());
  EXPECT_EQ(timer.get().status().code(), StatusCode::kCancelled);
}

TEST(ManualCompletionQueueTest, ShutdownAndCancelAllEndPendingTimers) {
  auto q = ManualCompletionQueue::Create();
  auto cq = q->cq();
  auto a = cq.MakeRelativeTimer(std::chrono::seconds(1));
  q->CancelAll();
  EXPECT_EQ(a.get().status().code(), StatusCode::kCancelled);

  // CancelAll does not close the queue, so this timer is pending until Shutdown ends it.
  auto b = cq.MakeRelativeTimer(std::chrono::seconds(1));
  int ran = 0;
  cq.RunAsync([&ran] { ++ran; });
  // Shutdown may come before or after Run starts waiting; the flag persists, so the join returns
  // either way.
  std::thread runner([cq]() mutable { cq.Run(); });
  q->Shutdown();
  runner.join();
  EXPECT_EQ(b.get().status().code(), StatusCode::kCancelled);
  // No one fires this timer, yet get() does not block, because it is cancelled on creation.
  EXPECT_EQ(cq.MakeRelativeTimer(std::chrono::seconds(1)).get().status().code(),
            StatusCode::kCancelled);
  cq.RunAsync([&ran] { ++ran; });
  // Shutdown discarded the first function and the second was refused, so nothing is left to run
  // and ran stays 0.
  EXPECT_EQ(q->RunQueued(), 0u);
  EXPECT_EQ(ran, 0);
}

TEST(ManualCompletionQueueTest, RunAsyncRunsWhenAskedIncludingNewWork) {
  auto q = ManualCompletionQueue::Create();
  auto cq = q->cq();
  std::vector<int> order;
  cq.RunAsync([&] {
    order.push_back(1);
    // Queued while the first function runs, so it goes behind the second: two are pending at the
    // start, three run, in the order 1, 2, 3.
    cq.RunAsync([&] { order.push_back(3); });
  });
  cq.RunAsync([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(q->PendingRunAsync(), 2u);
  EXPECT_EQ(q->RunQueued(), 3u);
  EXPECT_THAT(order, ElementsAre(1, 2, 3));
}

TEST(ManualCompletionQueueTest, WaitersSeeWorkFromOtherThreads) {
  auto q = ManualCompletionQueue::Create();
  auto cq = q->cq();
  // Captures the handle by value, so the thread has its own copy.
  std::thread producer([cq]() mutable {
    (void)cq.MakeRelativeTimer(std::chrono::seconds(1));
    cq.RunAsync([] {});
  });
  // Returns as soon as the timer is recorded, whether the producer got there before or after this
  // call.
  EXPECT_TRUE(q->WaitForTimers(1));
  EXPECT_TRUE(q->WaitForRunAsync(1));
  producer.join();
  EXPECT_EQ(q->FireTimers(), 1u);
  EXPECT_EQ(q->RunQueued(), 1u);
}

}  // namespace
}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
