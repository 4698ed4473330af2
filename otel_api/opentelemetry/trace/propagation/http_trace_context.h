// The W3C Trace Context propagator: the "traceparent" header
// ("00-<32 hex trace id>-<16 hex span id>-<2 hex flags>") and, when the
// trace state is not empty, "tracestate". A context whose span context is
// invalid writes nothing; a malformed "traceparent" extracts nothing.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_PROPAGATION_HTTP_TRACE_CONTEXT_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_PROPAGATION_HTTP_TRACE_CONTEXT_H_

#include "opentelemetry/context/propagation/text_map_propagator.h"
#include "opentelemetry/trace/span_context.h"

namespace opentelemetry {
namespace trace {
namespace propagation {

constexpr char kTraceParent[] = "traceparent";
constexpr char kTraceState[] = "tracestate";

class HttpTraceContext final : public context::propagation::TextMapPropagator {
 public:
  void Inject(context::propagation::TextMapCarrier& carrier,
              const context::Context& context) noexcept override;

  context::Context Extract(const context::propagation::TextMapCarrier& carrier,
                           context::Context& context) noexcept override;

  bool Fields(nostd::function_ref<bool(nostd::string_view)> callback)
      const noexcept override;

  // The span context a "traceparent" value (and "tracestate" value) stand
  // for, or an invalid one when the traceparent is malformed.
  static SpanContext ExtractImpl(nostd::string_view trace_parent,
                                 nostd::string_view trace_state) noexcept;
};

}  // namespace propagation
}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_PROPAGATION_HTTP_TRACE_CONTEXT_H_
