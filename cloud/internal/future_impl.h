// The shared state behind one future/promise pair: a mutex-guarded value that
// moves only forward (not set, then exception or value, then retrieved), an
// optional continuation run once when the state is satisfied, and the
// producer's cancellation callback. Continuations always run after the
// state's lock has been released, on the thread that satisfies the state.
#ifndef KORVEL_CLOUD_INTERNAL_FUTURE_IMPL_H_
#define KORVEL_CLOUD_INTERNAL_FUTURE_IMPL_H_

#include "cloud/internal/future_fwd.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

namespace korvel {
namespace cloud {
namespace internal {

// Throws std::future_error with `ec`. `step` names the failing operation for
// readers of the code; the standard error type has no room to carry it.
[[noreturn]] void ThrowFutureError(std::future_errc ec, char const* step);

// An exception pointer holding std::future_error with `ec`.
std::exception_ptr MakeFutureError(std::future_errc ec);

// Marks a value that has been moved out of its state by get() or take_value().
struct FutureRetrieved {};

template <typename T>
class Continuation {
 public:
  virtual ~Continuation() = default;
  // Called once, with the satisfied state, without the state's lock held.
  virtual void execute(future_shared_state<T>& state) = 0;
};

template <typename T>
class future_shared_state {
 public:
  using CancellationCallback = std::function<void()>;
  using ValueType =
      std::variant<std::monostate, std::exception_ptr, T, FutureRetrieved>;
  static constexpr std::size_t kNotSet = 0;
  static constexpr std::size_t kException = 1;
  static constexpr std::size_t kValue = 2;
  static constexpr std::size_t kRetrieved = 3;

  explicit future_shared_state(CancellationCallback cancellation_callback)
      : cancellation_callback_(std::move(cancellation_callback)) {}
  // A state satisfied (or not) from the start; nobody is notified.
  future_shared_state(CancellationCallback cancellation_callback,
                      ValueType initial)
      : value_(std::move(initial)),
        cancellation_callback_(std::move(cancellation_callback)) {}

  future_shared_state(future_shared_state const&) = delete;
  future_shared_state& operator=(future_shared_state const&) = delete;

  void mark_retrieved() {
    if (retrieved_.test_and_set()) {
      ThrowFutureError(std::future_errc::future_already_retrieved,
                       "mark_retrieved");
    }
  }

  bool is_ready() const {
    std::lock_guard<std::mutex> lk(mu_);
    return is_ready_locked();
  }

  void set_value(T value) {
    std::unique_lock<std::mutex> lk(mu_);
    if (is_ready_locked()) {
      lk.unlock();
      ThrowFutureError(std::future_errc::promise_already_satisfied,
                       "set_value");
    }
    value_.template emplace<kValue>(std::move(value));
    notify_now(std::move(lk));
  }

  void set_exception(std::exception_ptr ex) {
    std::unique_lock<std::mutex> lk(mu_);
    if (is_ready_locked()) {
      lk.unlock();
      ThrowFutureError(std::future_errc::promise_already_satisfied,
                       "set_exception");
    }
    value_.template emplace<kException>(std::move(ex));
    notify_now(std::move(lk));
  }

  // The producer went away: a pending state becomes a broken promise.
  void abandon() {
    std::unique_lock<std::mutex> lk(mu_);
    if (is_ready_locked()) return;
    value_.template emplace<kException>(
        MakeFutureError(std::future_errc::broken_promise));
    notify_now(std::move(lk));
  }

  // Installs `c`, or runs it at once on this thread when already satisfied.
  void set_continuation(std::unique_ptr<Continuation<T>> c) {
    std::unique_lock<std::mutex> lk(mu_);
    if (continuation_) {
      lk.unlock();
      ThrowFutureError(std::future_errc::future_already_retrieved,
                       "set_continuation");
    }
    if (!is_ready_locked()) {
      continuation_ = std::move(c);
      return;
    }
    lk.unlock();
    c->execute(*this);
  }

  T get() {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [this] { return value_.index() != kNotSet; });
    ValueType taken(std::in_place_index<kRetrieved>);
    taken.swap(value_);
    switch (taken.index()) {
      case kValue: {
        T result = std::get<kValue>(std::move(taken));
        return result;
      }
      case kException:
        lk.unlock();
        std::rethrow_exception(std::get<kException>(std::move(taken)));
      case kNotSet:
        lk.unlock();
        ThrowFutureError(std::future_errc::no_state,
                         "future<T>::get() - not set");
      default:
        lk.unlock();
        ThrowFutureError(std::future_errc::no_state,
                         "future<T>::get() - already retrieved");
    }
  }

  // Moves whatever the state holds out, leaving the retrieved marker. Never
  // waits; continuations call it on a satisfied state.
  ValueType take_value() {
    ValueType taken(std::in_place_index<kRetrieved>);
    std::lock_guard<std::mutex> lk(mu_);
    taken.swap(value_);
    return taken;
  }

  template <typename Rep, typename Period>
  std::future_status wait_for(std::chrono::duration<Rep, Period> d) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lk(mu_);
    auto const deadline = SaturatingDeadline(Clock::now(), d);
    for (;;) {
      if (is_ready_locked()) return std::future_status::ready;
      auto const now = Clock::now();
      if (now >= deadline) {
        return continuation_ ? std::future_status::deferred
                             : std::future_status::timeout;
      }
      // Wait in bounded slices: the standard library adds the wait to the
      // current time, which overflows for durations near the clock's range.
      auto const slice = std::min<Clock::duration>(deadline - now,
                                                   std::chrono::hours(24));
      cv_.wait_for(lk, slice);
    }
  }

  // Calls the producer's cancellation callback unless the state is satisfied
  // or was cancelled before. Returns whether the callback was called.
  bool cancel() {
    CancellationCallback callback;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (is_ready_locked()) return false;
      callback = cancellation_callback_;
    }
    if (cancelled_.load()) return false;
    callback();  // throws std::bad_function_call when there is none
    return !cancelled_.exchange(true);
  }

  CancellationCallback release_cancellation_callback() {
    std::lock_guard<std::mutex> lk(mu_);
    CancellationCallback released = std::move(cancellation_callback_);
    cancellation_callback_ = nullptr;
    return released;
  }

  bool cancelled() const { return cancelled_.load(); }

 private:
  bool is_ready_locked() const { return value_.index() != kNotSet; }

  // Runs the continuation after releasing the lock, or wakes the waiters.
  void notify_now(std::unique_lock<std::mutex> lk) {
    if (continuation_) {
      Continuation<T>* c = continuation_.get();
      lk.unlock();
      c->execute(*this);
      return;
    }
    cv_.notify_all();
    lk.unlock();
  }

  template <typename Rep, typename Period>
  static std::chrono::steady_clock::time_point SaturatingDeadline(
      std::chrono::steady_clock::time_point now,
      std::chrono::duration<Rep, Period> d) {
    using Clock = std::chrono::steady_clock;
    using Wide = std::chrono::duration<long double, Clock::period>;
    auto const wide = std::chrono::duration_cast<Wide>(d).count();
    if (!(wide > 0)) return now;
    auto const room = Wide(Clock::time_point::max() - now).count();
    if (wide >= room) return Clock::time_point::max();
    return now + Clock::duration(
                     static_cast<Clock::rep>(std::ceil(wide)));
  }

  std::atomic_flag retrieved_ = ATOMIC_FLAG_INIT;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  ValueType value_;
  std::unique_ptr<Continuation<T>> continuation_;
  std::atomic<bool> cancelled_{false};
  CancellationCallback cancellation_callback_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_FUTURE_IMPL_H_
