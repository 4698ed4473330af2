// Makes a span the calling thread's active span for the life of the scope:
// the current context with "active_span" set to the span is attached, and
// detached again when the scope ends.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SCOPE_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SCOPE_H_

#include "opentelemetry/context/runtime_context.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/nostd/unique_ptr.h"
#include "opentelemetry/trace/span.h"
#include "opentelemetry/trace/span_metadata.h"

namespace opentelemetry {
namespace trace {

class Scope final {
 public:
  explicit Scope(const nostd::shared_ptr<Span>& span) noexcept
      : token_(context::RuntimeContext::Attach(
            context::RuntimeContext::SetValue(kSpanKey, span))) {}

 private:
  nostd::unique_ptr<context::Token> token_;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SCOPE_H_
