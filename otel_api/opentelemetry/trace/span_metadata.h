// Span kinds, span status codes and the context key of the active span.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_METADATA_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_METADATA_H_

namespace opentelemetry {
namespace trace {

enum class SpanKind {
  kInternal,
  kServer,
  kClient,
  kProducer,
  kConsumer,
};

enum StatusCode {
  kUnset,
  kOk,
  kError,
};

// The key under which a context holds its current span.
constexpr char kSpanKey[] = "active_span";

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_METADATA_H_
