// An 8-byte span id. All zero bytes is the invalid id.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_ID_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_ID_H_

#include "opentelemetry/trace/fixed_size_id.h"

namespace opentelemetry {
namespace trace {

class SpanId final : public detail::FixedSizeId<SpanId, 8> {
 public:
  using FixedSizeId::FixedSizeId;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_ID_H_
