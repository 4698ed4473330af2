// A 16-byte trace id. All zero bytes is the invalid id.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_ID_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_ID_H_

#include "opentelemetry/trace/fixed_size_id.h"

namespace opentelemetry {
namespace trace {

class TraceId final : public detail::FixedSizeId<TraceId, 16> {
 public:
  using FixedSizeId::FixedSizeId;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_ID_H_
