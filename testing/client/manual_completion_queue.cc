/*
 * Holds timers and deferred functions in two first-in, first-out queues until some thread asks for
 * them. One mutex guards both queues, the shutdown flag, the recorded durations and the cancel
 * marks. Entries are taken out under the lock, but promises are satisfied and functions run after
 * it is released, because a continuation may call straight back into the queue. Every timer ends
 * in Satisfy, whether fired by hand, swept up by CancelAll or Shutdown, or created after shutdown.
 */
#include "testing/client/manual_completion_queue.h"

#include "cloud/internal/call_context.h"
#include "cloud/internal/make_status.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace testing_util {

namespace {
// Bounds the two WaitFor functions, so an event that never comes gives a false result instead of a
// hung test.
constexpr auto kWaitLimit = std::chrono::minutes(1);
}  // namespace

// Owned by the pending queue, or by the thread that has just taken it out to satisfy it.
struct ManualCompletionQueue::Timer {
  promise<StatusOr<TimePoint>> result;
  TimePoint deadline;
  // The creating thread's options and trace, installed while the timer's
  // continuations run, as a real queue does.
  internal::CallContext call_context;
  bool cancelled = false;  // guarded by the queue's mutex
};

std::shared_ptr<ManualCompletionQueue> ManualCompletionQueue::Create() {
  return std::shared_ptr<ManualCompletionQueue>(new ManualCompletionQueue());
}

void ManualCompletionQueue::Run() {
  std::unique_lock<std::mutex> lk(mu_);
  // The predicate is checked before sleeping, so Run returns at once if Shutdown came first.
  cv_.wait(lk, [this] { return shutdown_; });
}

void ManualCompletionQueue::Shutdown() {
  std::deque<std::shared_ptr<Timer>> timers;
  // Declared outside the locked block so that the dropped functions, and whatever they captured,
  // are destroyed with the mutex free.
  std::deque<std::unique_ptr<internal::RunAsyncBase>> dropped;
  {
    std::lock_guard<std::mutex> lk(mu_);
    shutdown_ = true;
    timers.swap(timers_);
    dropped.swap(run_async_);
    cv_.notify_all();
  }
  // shutdown_ is already set, so a timer started by one of these continuations is cancelled at
  // once rather than left pending.
  for (auto& t : timers) Satisfy(t, true);
}

void ManualCompletionQueue::CancelAll() {
  std::deque<std::shared_ptr<Timer>> timers;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // The queue stays open: a timer started by a continuation below lands in the emptied timers_
    // and remains pending.
    timers.swap(timers_);
  }
  for (auto& t : timers) Satisfy(t, true);
}

future<StatusOr<ManualCompletionQueue::TimePoint>>
ManualCompletionQueue::MakeDeadlineTimer(TimePoint deadline) {
  auto const now = std::chrono::system_clock::now();
  // A deadline already past is recorded as 0, not as a negative duration: 5 s ago gives 0 ns, 3 s
  // ahead gives about 3 s.
  return AddTimer(deadline,
                  deadline > now
                      ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                            deadline - now)
                      : std::chrono::nanoseconds(0));
}

future<StatusOr<ManualCompletionQueue::TimePoint>>
ManualCompletionQueue::MakeRelativeTimer(std::chrono::nanoseconds duration) {
  return AddTimer(
      internal::SaturatingDeadline(std::chrono::system_clock::now(), duration),
      duration);
}

future<StatusOr<ManualCompletionQueue::TimePoint>>
ManualCompletionQueue::AddTimer(TimePoint deadline,
                                std::chrono::nanoseconds duration) {
  auto timer = std::make_shared<Timer>();
  timer->deadline = deadline;
  // The timer owns the promise and the promise owns the callback, so a shared pointer here would
  // form a cycle and the timer would never be freed.
  std::weak_ptr<Timer> weak_timer = timer;
  std::weak_ptr<ManualCompletionQueue> weak_queue = shared_from_this();
  timer->result = promise<StatusOr<TimePoint>>([weak_timer, weak_queue] {
    auto self = weak_queue.lock();
    auto t = weak_timer.lock();
    if (!self || !t) return;
    std::lock_guard<std::mutex> lk(self->mu_);
    // Counts a timer once, however often the callback runs.
    if (t->cancelled) return;
    t->cancelled = true;
    ++self->cancelled_;
  });
  auto f = timer->result.get_future();
  bool shut = false;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Recorded even after shutdown, so TimerDurations and WaitForTimers count timers that never
    // became pending.
    durations_.push_back(duration);
    shut = shutdown_;
    if (!shut) timers_.push_back(timer);
    cv_.notify_all();
  }
  if (shut) Satisfy(timer, true);
  return f;
}

void ManualCompletionQueue::Satisfy(std::shared_ptr<Timer> const& timer,
                                    bool cancelled) {
  internal::ScopedCallContext scope(timer->call_context);
  if (cancelled) {
    timer->result.set_value(
        internal::CancelledError("timer canceled", KV_ERROR_INFO()));
  } else {
    timer->result.set_value(timer->deadline);
  }
}

void ManualCompletionQueue::RunAsync(
    std::unique_ptr<internal::RunAsyncBase> function) {
  std::lock_guard<std::mutex> lk(mu_);
  if (shutdown_) return;  // dropped, as a shut-down queue drops it
  run_async_.push_back(std::move(function));
  cv_.notify_all();
}

bool ManualCompletionQueue::FireNextTimer() {
  std::shared_ptr<Timer> timer;
  bool cancelled = false;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (timers_.empty()) return false;
    timer = std::move(timers_.front());
    timers_.pop_front();
    // Read under the lock, since the cancel callback may set it from another thread.
    cancelled = timer->cancelled;
  }
  Satisfy(timer, cancelled);
  return true;
}

std::size_t ManualCompletionQueue::FireTimers() {
  std::size_t count;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // A snapshot: if one timer is pending and its continuation starts another, one fires and one
    // is left.
    count = timers_.size();
  }
  std::size_t fired = 0;
  while (fired < count && FireNextTimer()) ++fired;
  return fired;
}

std::size_t ManualCompletionQueue::RunQueued() {
  std::size_t ran = 0;
  for (;;) {
    std::unique_ptr<internal::RunAsyncBase> f;
    {
      std::lock_guard<std::mutex> lk(mu_);
      // Checked afresh on each round, so a function that keeps queuing itself would keep RunQueued
      // from returning.
      if (run_async_.empty()) return ran;
      f = std::move(run_async_.front());
      run_async_.pop_front();
    }
    f->exec();
    ++ran;
  }
}

std::size_t ManualCompletionQueue::PendingTimers() const {
  std::lock_guard<std::mutex> lk(mu_);
  return timers_.size();
}

std::size_t ManualCompletionQueue::PendingRunAsync() const {
  std::lock_guard<std::mutex> lk(mu_);
  return run_async_.size();
}

std::vector<std::chrono::nanoseconds> ManualCompletionQueue::TimerDurations()
    const {
  std::lock_guard<std::mutex> lk(mu_);
  return durations_;
}

std::size_t ManualCompletionQueue::CancelledTimers() const {
  std::lock_guard<std::mutex> lk(mu_);
  return cancelled_;
}

bool ManualCompletionQueue::WaitForTimers(std::size_t count) const {
  std::unique_lock<std::mutex> lk(mu_);
  // durations_ only grows, so timers that have already fired still count.
  return cv_.wait_for(lk, kWaitLimit,
                      [&] { return durations_.size() >= count; });
}

bool ManualCompletionQueue::WaitForRunAsync(std::size_t count) const {
  std::unique_lock<std::mutex> lk(mu_);
  // Counts what is queued now: functions that RunQueued has already taken no longer count.
  return cv_.wait_for(lk, kWaitLimit,
                      [&] { return run_async_.size() >= count; });
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
