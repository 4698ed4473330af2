// Reading and setting the span held by a context under "active_span".
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_CONTEXT_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_CONTEXT_H_

#include <memory>

#include "opentelemetry/context/context.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/default_span.h"
#include "opentelemetry/trace/span.h"
#include "opentelemetry/trace/span_metadata.h"

namespace opentelemetry {
namespace trace {

// The context's span, or an invalid non-recording span when it holds none.
inline nostd::shared_ptr<Span> GetSpan(const context::Context& context) noexcept {
  auto value = context.GetValue(kSpanKey);
  if (auto const* span = nostd::get_if<nostd::shared_ptr<Span>>(&value)) {
    if (*span) return *span;
  }
  return std::make_shared<DefaultSpan>(SpanContext::GetInvalid());
}

inline bool IsRootSpan(const context::Context& context) noexcept {
  return !context.HasKey(kSpanKey);
}

inline context::Context SetSpan(const context::Context& context,
                                const nostd::shared_ptr<Span>& span) noexcept {
  return context.SetValue(kSpanKey, span);
}

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_CONTEXT_H_
