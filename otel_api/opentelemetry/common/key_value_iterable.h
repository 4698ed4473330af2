// A read-only sequence of attribute (key, value) pairs, visited through a
// callback so that any container can be passed without copying.
#ifndef TW_OTEL_API_OPENTELEMETRY_COMMON_KEY_VALUE_ITERABLE_H_
#define TW_OTEL_API_OPENTELEMETRY_COMMON_KEY_VALUE_ITERABLE_H_

#include <cstddef>

#include "opentelemetry/common/attribute_value.h"
#include "opentelemetry/nostd/function_ref.h"
#include "opentelemetry/nostd/string_view.h"

namespace opentelemetry {
namespace common {

class KeyValueIterable {
 public:
  virtual ~KeyValueIterable() = default;

  // Calls `callback` for each pair in order until it returns false; returns
  // false when the iteration was stopped early.
  virtual bool ForEachKeyValue(
      nostd::function_ref<bool(nostd::string_view, AttributeValue)> callback)
      const noexcept = 0;

  virtual std::size_t size() const noexcept = 0;
};

class NoopKeyValueIterable final : public KeyValueIterable {
 public:
  bool ForEachKeyValue(
      nostd::function_ref<bool(nostd::string_view, AttributeValue)>)
      const noexcept override {
    return true;
  }
  std::size_t size() const noexcept override { return 0; }
};

}  // namespace common
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_COMMON_KEY_VALUE_ITERABLE_H_
