// A non-owning reference to a callable, used by the tracing API's iteration
// callbacks. The referenced callable must outlive the call it is passed to.
#ifndef TW_OTEL_API_OPENTELEMETRY_NOSTD_FUNCTION_REF_H_
#define TW_OTEL_API_OPENTELEMETRY_NOSTD_FUNCTION_REF_H_

#include <memory>
#include <type_traits>
#include <utility>

namespace opentelemetry {
namespace nostd {

template <class Signature>
class function_ref;

template <class R, class... Args>
class function_ref<R(Args...)> {
 public:
  template <class F,
            typename = std::enable_if_t<
                !std::is_same_v<std::decay_t<F>, function_ref> &&
                std::is_invocable_r_v<R, F&, Args...>>>
  function_ref(F&& f) noexcept  // NOLINT: implicit by design
      : callable_(const_cast<void*>(
            static_cast<const void*>(std::addressof(f)))),
        invoke_([](void* callable, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(callable))(
              std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const {
    return invoke_(callable_, std::forward<Args>(args)...);
  }

 private:
  void* callable_;
  R (*invoke_)(void*, Args...);
};

}  // namespace nostd
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_NOSTD_FUNCTION_REF_H_
