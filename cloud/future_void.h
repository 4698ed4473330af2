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
};

template <>
class promise<void> final : public internal::promise_base<void> {
 public:
  using internal::promise_base<void>::promise_base;

  void set_value() { state("set_value").set_value(internal::FutureVoid{}); }
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_FUTURE_VOID_H_
