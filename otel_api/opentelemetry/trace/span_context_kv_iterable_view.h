// Adapts a container of (span context, attribute container) pairs to
// `SpanContextKeyValueIterable` without copying it.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_KV_ITERABLE_VIEW_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_KV_ITERABLE_VIEW_H_

#include <iterator>

#include "opentelemetry/common/key_value_iterable_view.h"
#include "opentelemetry/trace/span_context_kv_iterable.h"

namespace opentelemetry {
namespace trace {

template <class Container>
class SpanContextKeyValueIterableView final
    : public SpanContextKeyValueIterable {
 public:
  // Keeps only the address, so the container must outlive the view. A view built as a call
  // argument is good until that call returns.
  explicit SpanContextKeyValueIterableView(const Container& links) noexcept
      : links_(&links) {}

  bool ForEachKeyValue(
      nostd::function_ref<bool(SpanContext, const common::KeyValueIterable&)>
          callback) const noexcept override {
    for (auto const& link : *links_) {
      // The attribute view is rebuilt on the stack for every link, so a callback must copy what it
      // needs and not keep a reference to it.
      common::KeyValueIterableView<std::decay_t<decltype(link.second)>> view(
          link.second);
      if (!callback(link.first, view)) return false;
    }
    return true;
  }

  // Counted by walking from begin to end, which takes linear time for containers without random
  // access iterators, such as std::list.
  std::size_t size() const noexcept override {
    return static_cast<std::size_t>(
        std::distance(std::begin(*links_), std::end(*links_)));
  }

 private:
  const Container* links_;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_KV_ITERABLE_VIEW_H_
