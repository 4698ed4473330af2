// A non-recording span that only carries a span context: the span of a
// remote parent after extraction, and the invalid span returned when a
// context holds no span.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_DEFAULT_SPAN_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_DEFAULT_SPAN_H_

#include "opentelemetry/trace/span.h"

namespace opentelemetry {
namespace trace {

class DefaultSpan final : public Span {
 public:
  explicit DefaultSpan(SpanContext span_context) noexcept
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

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_DEFAULT_SPAN_H_
