// Starts spans for one instrumentation library. The parent of a new span is
// the one in the start options, or else the calling thread's active span.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_TRACER_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_TRACER_H_

#include <initializer_list>
#include <type_traits>
#include <utility>

#include "opentelemetry/common/key_value_iterable_view.h"
#include "opentelemetry/context/runtime_context.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/nostd/string_view.h"
#include "opentelemetry/trace/context.h"
#include "opentelemetry/trace/scope.h"
#include "opentelemetry/trace/span.h"
#include "opentelemetry/trace/span_context_kv_iterable.h"
#include "opentelemetry/trace/span_context_kv_iterable_view.h"
#include "opentelemetry/trace/span_startoptions.h"

namespace opentelemetry {
namespace trace {

// The non-virtual overloads adapt their arguments and forward to the one pure virtual `StartSpan`.
// An override in a derived class hides them by name, so call them through a `Tracer` or add a
// using declaration.
class Tracer {
 public:
  virtual ~Tracer() = default;

  virtual nostd::shared_ptr<Span> StartSpan(
      nostd::string_view name, const common::KeyValueIterable& attributes,
      const SpanContextKeyValueIterable& links,
      const StartSpanOptions& options = {}) noexcept = 0;

  nostd::shared_ptr<Span> StartSpan(nostd::string_view name,
                                    const StartSpanOptions& options = {}) noexcept {
    // The temporaries last until the virtual call returns, so an implementation must copy whatever
    // the span keeps.
    return StartSpan(name, common::NoopKeyValueIterable(), NullSpanContext(),
                     options);
  }

  // Takes a plain container of attributes. The constraints keep start options from being taken for
  // attributes, and leave a ready `KeyValueIterable` to the virtual overload, which also needs
  // links.
  template <class Attributes,
            typename = std::enable_if_t<
                !std::is_base_of_v<common::KeyValueIterable, Attributes> &&
                !std::is_same_v<Attributes, StartSpanOptions>>>
  nostd::shared_ptr<Span> StartSpan(nostd::string_view name,
                                    const Attributes& attributes,
                                    const StartSpanOptions& options = {}) noexcept {
    return StartSpan(name, common::KeyValueIterableView<Attributes>(attributes),
                     NullSpanContext(), options);
  }

  // Both arguments must be plain containers here; a ready iterable for one and a container for the
  // other matches no overload. If the third argument is a `StartSpanOptions`, the overload above
  // is chosen as the more specialized template.
  template <class Attributes, class Links,
            typename = std::enable_if_t<
                !std::is_base_of_v<common::KeyValueIterable, Attributes> &&
                !std::is_base_of_v<SpanContextKeyValueIterable, Links>>>
  nostd::shared_ptr<Span> StartSpan(nostd::string_view name,
                                    const Attributes& attributes,
                                    const Links& links,
                                    const StartSpanOptions& options = {}) noexcept {
    return StartSpan(name, common::KeyValueIterableView<Attributes>(attributes),
                     SpanContextKeyValueIterableView<Links>(links), options);
  }

  // Needed because a braced list such as {{"key", 1}} cannot deduce `Attributes` in the templates
  // above.
  nostd::shared_ptr<Span> StartSpan(
      nostd::string_view name,
      std::initializer_list<std::pair<nostd::string_view, common::AttributeValue>>
          attributes,
      const StartSpanOptions& options = {}) noexcept {
    return StartSpan(
        name, common::KeyValueIterableView<decltype(attributes)>(attributes),
        NullSpanContext(), options);
  }

  // The calling thread's active span (an invalid span when there is none).
  static nostd::shared_ptr<Span> GetCurrentSpan() noexcept {
    return GetSpan(context::RuntimeContext::GetCurrent());
  }

  // Keep the result in a named variable: a discarded `Scope` is destroyed at the end of the
  // statement, and the span stops being active at once. The scope is built directly in the
  // caller's variable, so the context is attached and detached once.
  static Scope WithActiveSpan(nostd::shared_ptr<Span>& span) noexcept {
    return Scope(span);
  }
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_TRACER_H_
