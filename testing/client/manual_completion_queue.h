// A completion queue that does nothing on its own: timers fire, and
// functions deferred with RunAsync run, only when the test says so, on the
// test's thread (or whichever thread calls in). Tests of timer-driven code
// (retry loops, polling loops, token refreshes) use it to step through the
// waits without sleeping and to see which delays were asked for.
//
// A timer's future is satisfied with its deadline when fired. Cancelling it
// (through its future) marks it cancelled: it stays pending and is then
// satisfied with CANCELLED when fired, as a real queue reports a cancelled
// alarm later on one of its own threads. `CancelAll` and `Shutdown` satisfy
// every pending timer with CANCELLED at once; after `Shutdown` new timers
// are born CANCELLED and deferred functions are dropped.
#ifndef TW_TESTING_CLIENT_MANUAL_COMPLETION_QUEUE_H_
#define TW_TESTING_CLIENT_MANUAL_COMPLETION_QUEUE_H_

#include "cloud/completion_queue.h"
#include "cloud/internal/completion_queue_impl.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

class ManualCompletionQueue
    : public internal::CompletionQueueImpl,
      public std::enable_shared_from_this<ManualCompletionQueue> {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static std::shared_ptr<ManualCompletionQueue> Create();

  // A handle on this queue, to pass where a `CompletionQueue` is wanted.
  CompletionQueue cq() { return CompletionQueue(shared_from_this()); }

  // Blocks until `Shutdown`; the queue runs nothing by itself.
  void Run() override;
  void Shutdown() override;
  void CancelAll() override;
  future<StatusOr<TimePoint>> MakeDeadlineTimer(TimePoint deadline) override;
  future<StatusOr<TimePoint>> MakeRelativeTimer(
      std::chrono::nanoseconds duration) override;
  void RunAsync(std::unique_ptr<internal::RunAsyncBase> function) override;

  // Fires the oldest pending timer; false when there is none.
  bool FireNextTimer();
  // Fires the timers pending now (not those their continuations start);
  // returns how many fired.
  std::size_t FireTimers();
  // Runs deferred functions, including those queued while running, until
  // none is left; returns how many ran.
  std::size_t RunQueued();

  std::size_t PendingTimers() const;
  std::size_t PendingRunAsync() const;
  // The duration of every relative timer started so far, in order
  // (deadline timers record their distance from now at creation).
  std::vector<std::chrono::nanoseconds> TimerDurations() const;
  // How many pending or fired timers were cancelled through their futures.
  std::size_t CancelledTimers() const;
  // Blocks until `count` timers have been started in total, or until
  // `count` functions are waiting in the RunAsync queue. False only when
  // that does not happen within a minute (the test has failed by then).
  bool WaitForTimers(std::size_t count) const;
  bool WaitForRunAsync(std::size_t count) const;

 private:
  struct Timer;

  ManualCompletionQueue() = default;
  future<StatusOr<TimePoint>> AddTimer(TimePoint deadline,
                                       std::chrono::nanoseconds duration);
  static void Satisfy(std::shared_ptr<Timer> const& timer, bool cancelled);

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool shutdown_ = false;
  std::deque<std::shared_ptr<Timer>> timers_;
  std::deque<std::unique_ptr<internal::RunAsyncBase>> run_async_;
  std::vector<std::chrono::nanoseconds> durations_;
  std::size_t cancelled_ = 0;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_CLIENT_MANUAL_COMPLETION_QUEUE_H_
