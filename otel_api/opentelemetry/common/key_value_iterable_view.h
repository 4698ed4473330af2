// Adapts any container of (key, value) pairs (vector, map, initializer list)
// to `KeyValueIterable` without copying it. The container must outlive the
// view.
#ifndef TW_OTEL_API_OPENTELEMETRY_COMMON_KEY_VALUE_ITERABLE_VIEW_H_
#define TW_OTEL_API_OPENTELEMETRY_COMMON_KEY_VALUE_ITERABLE_VIEW_H_

#include <cstddef>
#include <iterator>

#include "opentelemetry/common/key_value_iterable.h"

namespace opentelemetry {
namespace common {

template <class Container>
class KeyValueIterableView final : public KeyValueIterable {
 public:
  explicit KeyValueIterableView(const Container& container) noexcept
      : container_(&container) {}

  bool ForEachKeyValue(
      nostd::function_ref<bool(nostd::string_view, AttributeValue)> callback)
      const noexcept override {
    for (auto const& kv : *container_) {
      if (!callback(kv.first, kv.second)) return false;
    }
    return true;
  }

  std::size_t size() const noexcept override {
    return static_cast<std::size_t>(
        std::distance(std::begin(*container_), std::end(*container_)));
  }

 private:
  const Container* container_;
};

}  // namespace common
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_COMMON_KEY_VALUE_ITERABLE_VIEW_H_
