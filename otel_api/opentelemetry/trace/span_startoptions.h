// Options for starting and ending a span. Default timestamps mean "now"; a
// parent given as an invalid span context means "take the parent from the
// current context".
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_STARTOPTIONS_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_STARTOPTIONS_H_

#include "opentelemetry/common/timestamp.h"
#include "opentelemetry/context/context.h"
#include "opentelemetry/nostd/variant.h"
#include "opentelemetry/trace/span_context.h"
#include "opentelemetry/trace/span_metadata.h"

namespace opentelemetry {
namespace trace {

struct StartSpanOptions {
  common::SystemTimestamp start_system_time;
  common::SteadyTimestamp start_steady_time;
  nostd::variant<SpanContext, context::Context> parent =
      SpanContext::GetInvalid();
  SpanKind kind = SpanKind::kInternal;
};

struct EndSpanOptions {
  common::SteadyTimestamp end_steady_time;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_STARTOPTIONS_H_
