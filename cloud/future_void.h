// future<void> and promise<void>: the same one-shot channel as future<T> for
// operations that only signal completion. Their shared state holds the empty
// tag FutureVoid.
#ifndef KORVEL_CLOUD_FUTURE_VOID_H_
#define KORVEL_CLOUD_FUTURE_VOID_H_

#include "cloud/internal/future_base.h"
#include "cloud/internal/future_then_impl.h"
#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace korvel {
namespace cloud {

template <>
class future<void> final : public internal::future_base<void> {
 public:
  using value_type = void;

  future() = default;
  future(future&&) noexcept = default;
  future& operator=(future&&) noexcept = default;

  // Waits for completion; rethrows a stored exception. Invalid afterwards.
  void get() {
    check_valid();
    auto state = std::move(shared_state_);
    state->get();
  }

  // See future<T>::then.
  template <typename Functor>
  auto then(Functor&& functor)
      -> future<internal::FutureThenImpl::ThenType<void, Functor>> {
    check_valid();
    return internal::FutureThenImpl::then_impl(*this,
                                               std::forward<Functor>(functor));
  }

 private:
  explicit future(std::shared_ptr<shared_state_type> state)
      : internal::future_base<void>(std::move(state)) {}

  friend struct internal::CoreFutureAccess;
  friend class promise<void>;
};

template <>
class promise<void> final {
 public:
  promise() : promise([] {}) {}
  explicit promise(std::function<void()> cancellation_callback)
      : shared_state_(std::make_shared<shared_state_type>(
            std::move(cancellation_callback))) {}

  promise(promise&&) noexcept = default;
  promise& operator=(promise&& rhs) noexcept {
    auto previous = std::move(shared_state_);
    shared_state_ = std::move(rhs.shared_state_);
    Abandon(std::move(previous));
    return *this;
  }
  promise(promise const&) = delete;
  promise& operator=(promise const&) = delete;

  ~promise() { Abandon(std::move(shared_state_)); }

  future<void> get_future() {
    if (!shared_state_) {
      internal::ThrowFutureError(std::future_errc::no_state, "mark_retrieved");
    }
    shared_state_->mark_retrieved();
    return future<void>(shared_state_);
  }

  void set_value() {
    if (!shared_state_) {
      internal::ThrowFutureError(std::future_errc::no_state, "set_value");
    }
    shared_state_->set_value(internal::FutureVoid{});
  }

 private:
  using shared_state_type = internal::future_shared_state<internal::FutureVoid>;

  static void Abandon(std::shared_ptr<shared_state_type> state) noexcept {
    if (!state) return;
    try {
      state->abandon();
    } catch (...) {
    }
  }

  std::shared_ptr<shared_state_type> shared_state_;
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_FUTURE_VOID_H_
