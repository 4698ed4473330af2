// What future<T> and future<void> share: ownership of the shared state,
// validity checks, wait_for and cancel. CoreFutureAccess lets the
// continuation machinery build futures on states and take states out of them.
#ifndef KORVEL_CLOUD_INTERNAL_FUTURE_BASE_H_
#define KORVEL_CLOUD_INTERNAL_FUTURE_BASE_H_

#include "cloud/internal/future_impl.h"
#include <chrono>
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

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_FUTURE_BASE_H_
