/*
 * Timers wait in a map sorted by deadline, and one thread at a time sleeps until the front one is
 * due. Scheduling, firing, cancelling and shutdown meet under `mu_`: whoever erases an entry owns
 * its promise and completes it after unlocking, so a timer is completed only once.
 */
#include "cloud/internal/timer_queue.h"
#include "cloud/internal/make_status.h"
#include <algorithm>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

Status ShutdownError(char const* function, std::int32_t line) {
  return CancelledError("TimerQueue shutdown",
                        ErrorInfoBuilder(__FILE__, line, function));
}

// The longest single wait of the servicing thread.
constexpr auto kMaxWait = std::chrono::milliseconds(86400000);

}  // namespace

std::shared_ptr<TimerQueue> TimerQueue::Create() {
  return std::shared_ptr<TimerQueue>(new TimerQueue);
}

future<StatusOr<TimerQueue::TimePoint>> TimerQueue::Schedule(
    TimePoint deadline) {
  return ScheduleImpl(deadline, nullptr);
}

void TimerQueue::Schedule(TimePoint deadline,
                          std::unique_ptr<RunAsyncBase> function) {
  ScheduleImpl(deadline, std::move(function));
}

future<StatusOr<TimerQueue::TimePoint>> TimerQueue::ScheduleImpl(
    TimePoint deadline, std::unique_ptr<RunAsyncBase> function) {
  auto run_function = [](std::unique_ptr<RunAsyncBase> fn) {
    return [fn = std::move(fn)](future<StatusOr<TimePoint>>) { fn->exec(); };
  };
  // The promise holding this callback is stored in the queue itself, so a shared pointer here
  // would form a cycle and keep the queue alive.
  std::weak_ptr<TimerQueue> weak = shared_from_this();
  std::unique_lock<std::mutex> lk(mu_);
  // Checked under the same lock as the insertion below, so no timer can slip in after Service()
  // has drained the map.
  if (shutdown_) {
    lk.unlock();
    auto f = make_ready_future(
        StatusOr<TimePoint>(ShutdownError("Schedule", __LINE__)));
    if (!function) return f;
    f.then(run_function(std::move(function)));
    return {};
  }
  Key key{deadline, ++sequence_};
  promise<StatusOr<TimePoint>> p([weak, key] {
    if (auto self = weak.lock()) self->Cancel(key);
  });
  auto f = p.get_future();
  // Attached before the timer becomes visible in the map, so the function runs where the timer is
  // completed and not here.
  if (function) f.then(run_function(std::move(function)));
  auto const inserted = timers_.emplace(key, std::move(p)).first;
  bool const first = inserted == timers_.begin();
  lk.unlock();
  if (first) service_cv_.notify_all();
  return f;
}

void TimerQueue::Service() {
  std::unique_lock<std::mutex> lk(mu_);
  bool holds_role = false;
  while (!shutdown_) {
    if (!holds_role && servicing_) {
      waiter_cv_.wait(lk, [this] { return shutdown_ || !servicing_; });
      continue;
    }
    // The role is kept across waits; only firing a timer or leaving the loop ends this thread's
    // turn.
    servicing_ = true;
    holds_role = true;
    if (timers_.empty()) {
      service_cv_.wait(lk, [this] { return shutdown_ || !timers_.empty(); });
      continue;
    }
    auto const noted = timers_.begin()->first;
    // Leaves the loop when an earlier timer arrives or the noted one is cancelled, so that the new
    // front is picked up.
    while (!shutdown_ && !timers_.empty() &&
           timers_.begin()->first == noted) {
      auto const now = std::chrono::system_clock::now();
      if (now < noted.first) {
        // Rounded up: with 0.3 ms left, rounding down would give zero waits and a busy loop.
        auto const remaining =
            std::chrono::ceil<std::chrono::milliseconds>(noted.first - now);
        service_cv_.wait_for(lk, std::min(remaining, kMaxWait));
        continue;
      }
      auto p = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
      // Hands the role over before running continuations, so a slow one does not delay other
      // timers when more threads serve.
      servicing_ = false;
      holds_role = false;
      lk.unlock();
      waiter_cv_.notify_all();
      p.set_value(noted.first);
      lk.lock();
      break;
    }
  }
  // Several threads may drain together; each takes one entry under the lock and rechecks after
  // relocking.
  while (!timers_.empty()) {
    auto p = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    lk.unlock();
    p.set_value(ShutdownError("Service", __LINE__));
    lk.lock();
  }
}

void TimerQueue::Shutdown() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    shutdown_ = true;
  }
  service_cv_.notify_all();
  waiter_cv_.notify_all();
}

void TimerQueue::Cancel(Key const& key) {
  std::unique_lock<std::mutex> lk(mu_);
  auto loc = timers_.find(key);
  // The timer has already been taken by Service() or another cancellation.
  if (loc == timers_.end()) return;
  bool const first = loc == timers_.begin();
  auto p = std::move(loc->second);
  timers_.erase(loc);
  lk.unlock();
  if (first) service_cv_.notify_all();
  p.set_value(Status(StatusCode::kCancelled, "Timer cancelled"));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
