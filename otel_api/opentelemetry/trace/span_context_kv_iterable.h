// A read-only sequence of span links: (span context, attributes) pairs,
// visited through a callback.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_KV_ITERABLE_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_KV_ITERABLE_H_

#include <cstddef>

#include "opentelemetry/common/key_value_iterable.h"
#include "opentelemetry/nostd/function_ref.h"
#include "opentelemetry/trace/span_context.h"

namespace opentelemetry {
namespace trace {

class SpanContextKeyValueIterable {
 public:
  virtual ~SpanContextKeyValueIterable() = default;

  // The callback is only borrowed for the duration of the call. It returns false to stop the visit
  // early, and that false becomes the result.
  virtual bool ForEachKeyValue(
      nostd::function_ref<bool(SpanContext, const common::KeyValueIterable&)>
          callback) const noexcept = 0;

  virtual std::size_t size() const noexcept = 0;
};

// The empty sequence that the `Tracer::StartSpan` overloads without links pass on, so that an
// implementation needs no null check.
class NullSpanContext final : public SpanContextKeyValueIterable {
 public:
  bool ForEachKeyValue(
      nostd::function_ref<bool(SpanContext, const common::KeyValueIterable&)>)
      const noexcept override {
    // Nothing stopped the visit, so this is true, just as for a view of an empty container.
    return true;
  }
  std::size_t size() const noexcept override { return 0; }
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_KV_ITERABLE_H_
