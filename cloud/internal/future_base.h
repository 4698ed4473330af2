// What future<T> and future<void> share: ownership of the shared state,
// validity checks, wait_for and cancel. CoreFutureAccess lets the
// continuation machinery build futures on states and take states out of them.
// promise_base is what promise<T> and promise<void> share: the state made
// with the cancellation callback, get_future, and abandoning the state when
// the promise goes away unsatisfied.
#ifndef KORVEL_CLOUD_INTERNAL_FUTURE_BASE_H_
#define KORVEL_CLOUD_INTERNAL_FUTURE_BASE_H_

#include "cloud/internal/future_impl.h"
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

template <typename T>
class future_base {
 public:
  using shared_state_type = future_shared_state<FutureValueType<T>>;

  future_base() = default;
  future_base(future_base&&) noexcept = default;
  future_base& operator=(future_base&&) noexcept = default;
  future_base(future_base const&) = delete;
  future_base& operator=(future_base const&) = delete;
  // Destroying a future only drops its reference; it neither cancels nor
  // abandons the operation.
  ~future_base() = default;

  bool valid() const { return static_cast<bool>(shared_state_); }

  template <typename Rep, typename Period>
  std::future_status wait_for(std::chrono::duration<Rep, Period> d) const {
    check_valid();
    return shared_state_->wait_for(d);
  }

  // Asks the producer to stop early; returns whether its callback ran.
  bool cancel() {
    check_valid();
    return shared_state_->cancel();
  }

 protected:
  explicit future_base(std::shared_ptr<shared_state_type> state)
      : shared_state_(std::move(state)) {}

  void check_valid() const {
    if (!shared_state_) {
      ThrowFutureError(std::future_errc::no_state, "check_valid");
    }
  }

  std::shared_ptr<shared_state_type> shared_state_;

  friend struct CoreFutureAccess;
};

struct CoreFutureAccess {
  template <typename T>
  static future<T> MakeFuture(
      std::shared_ptr<future_shared_state<FutureValueType<T>>> state) {
    return future<T>(std::move(state));
  }

  template <typename T>
  static std::shared_ptr<future_shared_state<FutureValueType<T>>> TakeState(
      future<T>& f) {
    return std::move(f.shared_state_);
  }
};

template <typename T>
class promise_base {
 public:
  promise_base() : promise_base([] {}) {}
  explicit promise_base(std::function<void()> cancellation_callback)
      : shared_state_(std::make_shared<shared_state_type>(
            std::move(cancellation_callback))) {}

  promise_base(promise_base&&) noexcept = default;
  promise_base& operator=(promise_base&& rhs) noexcept {
    auto previous = std::move(shared_state_);
    shared_state_ = std::move(rhs.shared_state_);
    Abandon(std::move(previous));
    return *this;
  }
  promise_base(promise_base const&) = delete;
  promise_base& operator=(promise_base const&) = delete;

  ~promise_base() { Abandon(std::move(shared_state_)); }

  future<T> get_future() {
    state("mark_retrieved").mark_retrieved();
    return CoreFutureAccess::MakeFuture<T>(shared_state_);
  }

 protected:
  using shared_state_type = future_shared_state<FutureValueType<T>>;

  // The shared state; a moved-from promise has none, which `operation`
  // reports as a future error.
  shared_state_type& state(char const* operation) {
    if (!shared_state_) {
      ThrowFutureError(std::future_errc::no_state, operation);
    }
    return *shared_state_;
  }

 private:
  // Abandoning may run continuations; nothing they throw may escape a
  // destructor or a move assignment.
  static void Abandon(std::shared_ptr<shared_state_type> state) noexcept {
    if (!state) return;
    try {
      state->abandon();
    } catch (...) {
    }
  }

  std::shared_ptr<shared_state_type> shared_state_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_FUTURE_BASE_H_
