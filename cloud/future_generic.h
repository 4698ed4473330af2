// future<T> and promise<T>: the client library's one-shot result channel for
// a value of type T, with continuations (`then`), unwrapping of continuations
// that return futures, and cancellation through a producer's callback.
#ifndef KORVEL_CLOUD_FUTURE_GENERIC_H_
#define KORVEL_CLOUD_FUTURE_GENERIC_H_

#include "cloud/internal/future_base.h"
#include "cloud/internal/future_then_impl.h"
#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace korvel {
namespace cloud {

template <typename T>
class future final : public internal::future_base<T> {
 public:
  using value_type = T;

  future() = default;
  future(future&&) noexcept = default;
  future& operator=(future&&) noexcept = default;

  // Waits for the value and moves it out; the future is invalid afterwards.
  // A stored exception is rethrown unchanged.
  T get() {
    this->check_valid();
    auto state = std::move(this->shared_state_);
    return state->get();
  }

  // Chains `functor`, which receives this future once it is satisfied and
  // returns nothing, a value, or a future (unwrapped). The functor runs on
  // the thread that satisfies this future, or at once when it is already
  // satisfied. This future is invalid afterwards.
  template <typename Functor>
  auto then(Functor&& functor)
      -> future<internal::FutureThenImpl::ThenType<T, Functor>> {
    this->check_valid();
    return internal::FutureThenImpl::then_impl(*this,
                                               std::forward<Functor>(functor));
  }

 private:
  using shared_state_type = typename internal::future_base<T>::shared_state_type;
  explicit future(std::shared_ptr<shared_state_type> state)
      : internal::future_base<T>(std::move(state)) {}

  friend struct internal::CoreFutureAccess;
};

template <typename T>
class promise final : public internal::promise_base<T> {
 public:
  using internal::promise_base<T>::promise_base;

  void set_value(T value) {
    this->state("set_value").set_value(std::move(value));
  }
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_FUTURE_GENERIC_H_
