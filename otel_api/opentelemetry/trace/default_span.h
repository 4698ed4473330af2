// Non-recording spans that only carry a span context. `DefaultSpan` is the
// span of a remote parent after extraction, and the invalid span returned
// when a context holds no span; `NonRecordingSpan` is the base it shares
// with the no-op tracer's span.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_DEFAULT_SPAN_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_DEFAULT_SPAN_H_

#include "opentelemetry/trace/span.h"

namespace opentelemetry {
namespace trace {

// Records nothing and reports the span context it was built with; the base
// of every span that only carries a context.
class NonRecordingSpan : public Span {
 public:
  explicit NonRecordingSpan(SpanContext span_context) noexcept
      : span_context_(std::move(span_context)) {}

  void SetAttribute(nostd::string_view,
                    const common::AttributeValue&) noexcept override {}
  void AddEvent(nostd::string_view) noexcept override {}
  void AddEvent(nostd::string_view, common::SystemTimestamp) noexcept override {}
  void AddEvent(nostd::string_view, common::SystemTimestamp,
                const common::KeyValueIterable&) noexcept override {}
  using Span::AddEvent;
  void SetStatus(StatusCode, nostd::string_view) noexcept override {}
  void UpdateName(nostd::string_view) noexcept override {}
  void End(const EndSpanOptions&) noexcept override {}
  SpanContext GetContext() const noexcept override { return span_context_; }
  bool IsRecording() const noexcept override { return false; }

 private:
  SpanContext span_context_;
};

class DefaultSpan final : public NonRecordingSpan {
 public:
  using NonRecordingSpan::NonRecordingSpan;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_DEFAULT_SPAN_H_
