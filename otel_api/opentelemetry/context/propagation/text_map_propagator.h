// Propagators write a context into, and read it from, text headers through a
// carrier. A carrier's `Set` must not throw: it is called from noexcept code,
// so it has to catch and drop its own failures.
#ifndef TW_OTEL_API_OPENTELEMETRY_CONTEXT_PROPAGATION_TEXT_MAP_PROPAGATOR_H_
#define TW_OTEL_API_OPENTELEMETRY_CONTEXT_PROPAGATION_TEXT_MAP_PROPAGATOR_H_

#include "opentelemetry/context/context.h"
#include "opentelemetry/nostd/function_ref.h"
#include "opentelemetry/nostd/string_view.h"

namespace opentelemetry {
namespace context {
namespace propagation {

class TextMapCarrier {
 public:
  virtual ~TextMapCarrier() = default;

  // The header's value, or empty when absent.
  virtual nostd::string_view Get(nostd::string_view key) const noexcept = 0;
  virtual void Set(nostd::string_view key, nostd::string_view value) noexcept = 0;

  virtual bool Keys(nostd::function_ref<bool(nostd::string_view)>) const noexcept {
    return true;
  }
};

class TextMapPropagator {
 public:
  virtual ~TextMapPropagator() = default;

  // Returns `context` with whatever the headers carry added to it.
  virtual Context Extract(const TextMapCarrier& carrier,
                          Context& context) noexcept = 0;

  virtual void Inject(TextMapCarrier& carrier,
                      const Context& context) noexcept = 0;

  // Calls `callback` with each header name the propagator may write.
  virtual bool Fields(nostd::function_ref<bool(nostd::string_view)> callback)
      const noexcept = 0;
};

}  // namespace propagation
}  // namespace context
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_CONTEXT_PROPAGATION_TEXT_MAP_PROPAGATOR_H_
