// An immutable set of (key, value) pairs that travels with the work of one
// logical operation, for example the active span. Setting a value makes a
// new context that shares the old one's data. Two contexts compare equal only
// when they share the same data, not when their values happen to match.
#ifndef TW_OTEL_API_OPENTELEMETRY_CONTEXT_CONTEXT_H_
#define TW_OTEL_API_OPENTELEMETRY_CONTEXT_CONTEXT_H_

#include <memory>
#include <string>
#include <utility>

#include "opentelemetry/context/context_value.h"
#include "opentelemetry/nostd/string_view.h"

namespace opentelemetry {
namespace context {

class Context {
 public:
  Context() = default;

  Context(nostd::string_view key, ContextValue value)
      : head_(std::make_shared<DataList>(key, std::move(value), nullptr)) {}

  // A new context with `key` bound to `value`; an older binding of the key
  // is hidden, not removed.
  Context SetValue(nostd::string_view key, ContextValue value) const {
    Context result;
    result.head_ = std::make_shared<DataList>(key, std::move(value), head_);
    return result;
  }

  // The value bound to `key`, or monostate when none is.
  ContextValue GetValue(nostd::string_view key) const noexcept {
    for (auto* node = head_.get(); node != nullptr; node = node->next.get()) {
      if (node->key == key) return node->value;
    }
    return nostd::monostate{};
  }

  bool HasKey(nostd::string_view key) const noexcept {
    for (auto* node = head_.get(); node != nullptr; node = node->next.get()) {
      if (node->key == key) return true;
    }
    return false;
  }

  bool operator==(const Context& other) const noexcept {
    return head_ == other.head_;
  }
  bool operator!=(const Context& other) const noexcept {
    return !(*this == other);
  }

 private:
  struct DataList {
    DataList(nostd::string_view k, ContextValue v, std::shared_ptr<DataList> n)
        : key(k), value(std::move(v)), next(std::move(n)) {}
    std::string key;
    ContextValue value;
    std::shared_ptr<DataList> next;
  };

  std::shared_ptr<DataList> head_;
};

}  // namespace context
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_CONTEXT_CONTEXT_H_
