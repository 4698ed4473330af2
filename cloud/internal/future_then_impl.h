// Continuations for futures: `then` chains a functor onto a future and
// returns a future of the functor's result; a functor that returns a future
// is unwrapped so that the caller sees one future of the inner value.
//
// A chain holds its links forward only: the input state owns the AndThen
// continuation, which holds the intermediate state, whose unwrap
// continuation holds the output state.
#ifndef KORVEL_CLOUD_INTERNAL_FUTURE_THEN_IMPL_H_
#define KORVEL_CLOUD_INTERNAL_FUTURE_THEN_IMPL_H_

#include "cloud/internal/future_base.h"
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

// The value a future<X> returned by a functor unwraps to; other types stay.
template <typename R>
struct UnwrapFutureResult {
  using type = R;
};
template <typename X>
struct UnwrapFutureResult<future<X>> {
  using type = X;
};

// Calls `body(context)`; any exception it throws goes to `on_exception`.
template <typename Context, typename Body, typename Handler>
void InvokeWithExceptionFrame(Context& context, Body&& body,
                              Handler&& on_exception) {
  try {
    std::forward<Body>(body)(context);
  } catch (...) {
    std::forward<Handler>(on_exception)(std::current_exception());
  }
}

struct FutureThenImpl {
  template <typename T, typename Functor>
  using ResultType = std::invoke_result_t<Functor, future<T>>;
  // The value type of the future that `then` returns.
  template <typename T, typename Functor>
  using ThenType =
      typename UnwrapFutureResult<ResultType<T, Functor>>::type;

  template <typename T, typename Functor>
  static future<ThenType<T, Functor>> then_impl(future<T>& self,
                                                Functor&& functor) {
    using Input = future_shared_state<FutureValueType<T>>;
    using R = ResultType<T, Functor>;
    using U = ThenType<T, Functor>;
    using Link = AndThen<T, std::decay_t<Functor>, FutureValueType<R>>;

    std::shared_ptr<Input> input = CoreFutureAccess::TakeState(self);
    if (!input) ThrowFutureError(std::future_errc::no_state, "check_valid");
    auto output = std::make_shared<future_shared_state<FutureValueType<U>>>(
        input->release_cancellation_callback());
    auto intermediate =
        std::make_shared<future_shared_state<FutureValueType<R>>>([] {});
    input->set_continuation(std::make_unique<Link>(
        std::forward<Functor>(functor), intermediate));
    unwrap(output, std::move(intermediate));
    return CoreFutureAccess::MakeFuture<U>(std::move(output));
  }

  // Links `output` to a state of the same value type: whatever `input`
  // receives is forwarded. A missing input is a broken promise.
  template <typename V>
  static void unwrap(std::shared_ptr<future_shared_state<V>> output,
                     std::shared_ptr<future_shared_state<V>> input) {
    if (!input) {
      output->set_exception(MakeFutureError(std::future_errc::broken_promise));
      return;
    }
    input->set_continuation(
        std::make_unique<UnwrapSame<V>>(std::move(output)));
  }

  // Links `output` to a state holding a future<X>: when that future arrives
  // its own state is linked to `output` in turn.
  template <typename X>
  static void unwrap(
      std::shared_ptr<future_shared_state<FutureValueType<X>>> output,
      std::shared_ptr<future_shared_state<future<X>>> input) {
    if (!input) {
      output->set_exception(MakeFutureError(std::future_errc::broken_promise));
      return;
    }
    input->set_continuation(
        std::make_unique<UnwrapFuture<X>>(std::move(output)));
  }

 private:
  template <typename T, typename Functor, typename RV>
  class AndThen final : public Continuation<FutureValueType<T>> {
   public:
    AndThen(Functor functor, std::shared_ptr<future_shared_state<RV>> output)
        : functor_(std::move(functor)), output_(std::move(output)) {}

    void execute(future_shared_state<FutureValueType<T>>& input) override {
      auto value = input.take_value();
      auto argument = CoreFutureAccess::MakeFuture<T>(
          std::make_shared<future_shared_state<FutureValueType<T>>>(
              [] {}, std::move(value)));
      // Keep only the functor once it has run.
      auto output = std::move(output_);
      InvokeWithExceptionFrame(
          *output,
          [&](future_shared_state<RV>& out) {
            if constexpr (std::is_same<RV, FutureVoid>::value &&
                          std::is_void<ResultType<T, Functor&>>::value) {
              functor_(std::move(argument));
              out.set_value(FutureVoid{});
            } else {
              out.set_value(functor_(std::move(argument)));
            }
          },
          [&](std::exception_ptr ex) { output->set_exception(std::move(ex)); });
    }

   private:
    Functor functor_;
    std::shared_ptr<future_shared_state<RV>> output_;
  };

  template <typename V>
  class UnwrapSame final : public Continuation<V> {
   public:
    explicit UnwrapSame(std::shared_ptr<future_shared_state<V>> output)
        : output_(std::move(output)) {}

    void execute(future_shared_state<V>& input) override {
      auto value = input.take_value();
      auto output = std::move(output_);
      using State = future_shared_state<V>;
      switch (value.index()) {
        case State::kException:
          output->set_exception(
              std::get<State::kException>(std::move(value)));
          break;
        case State::kValue:
          output->set_value(std::get<State::kValue>(std::move(value)));
          break;
        default:
          output->abandon();
          break;
      }
    }

   private:
    std::shared_ptr<future_shared_state<V>> output_;
  };

  template <typename X>
  class UnwrapFuture final : public Continuation<future<X>> {
   public:
    explicit UnwrapFuture(
        std::shared_ptr<future_shared_state<FutureValueType<X>>> output)
        : output_(std::move(output)) {}

    void execute(future_shared_state<future<X>>& input) override {
      auto value = input.take_value();
      auto output = std::move(output_);
      using State = future_shared_state<future<X>>;
      switch (value.index()) {
        case State::kException:
          output->set_exception(
              std::get<State::kException>(std::move(value)));
          break;
        case State::kValue: {
          auto inner = std::get<State::kValue>(std::move(value));
          FutureThenImpl::unwrap(std::move(output),
                                 CoreFutureAccess::TakeState(inner));
          break;
        }
        default:
          output->abandon();
          break;
      }
    }

   private:
    std::shared_ptr<future_shared_state<FutureValueType<X>>> output_;
  };
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_FUTURE_THEN_IMPL_H_
