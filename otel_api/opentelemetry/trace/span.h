// One traced operation. A span records attributes, events and a status while
// it is open and is ended once. A span that is not recording (the no-op
// provider's, or one standing for a remote parent) ignores all of this.
// Every operation is noexcept: tracing never fails the traced work.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_H_

#include <chrono>
#include <initializer_list>
#include <utility>

#include "opentelemetry/common/attribute_value.h"
#include "opentelemetry/common/key_value_iterable.h"
#include "opentelemetry/common/key_value_iterable_view.h"
#include "opentelemetry/common/timestamp.h"
#include "opentelemetry/nostd/string_view.h"
#include "opentelemetry/trace/span_context.h"
#include "opentelemetry/trace/span_metadata.h"
#include "opentelemetry/trace/span_startoptions.h"

namespace opentelemetry {
namespace trace {

class Span {
 public:
  Span() = default;
  virtual ~Span() = default;
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

  virtual void SetAttribute(nostd::string_view key,
                            const common::AttributeValue& value) noexcept = 0;

  virtual void AddEvent(nostd::string_view name) noexcept = 0;
  virtual void AddEvent(nostd::string_view name,
                        common::SystemTimestamp timestamp) noexcept = 0;
  virtual void AddEvent(nostd::string_view name,
                        common::SystemTimestamp timestamp,
                        const common::KeyValueIterable& attributes) noexcept = 0;

  void AddEvent(nostd::string_view name,
                const common::KeyValueIterable& attributes) noexcept {
    AddEvent(name, std::chrono::system_clock::now(), attributes);
  }
  void AddEvent(nostd::string_view name,
                std::initializer_list<
                    std::pair<nostd::string_view, common::AttributeValue>>
                    attributes) noexcept {
    AddEvent(name, std::chrono::system_clock::now(),
             common::KeyValueIterableView<decltype(attributes)>(attributes));
  }

  virtual void SetStatus(StatusCode code,
                         nostd::string_view description = "") noexcept = 0;

  virtual void UpdateName(nostd::string_view name) noexcept = 0;

  virtual void End(const EndSpanOptions& options = {}) noexcept = 0;

  virtual SpanContext GetContext() const noexcept = 0;

  virtual bool IsRecording() const noexcept = 0;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_H_
