// The values a context can hold under a key.
#ifndef TW_OTEL_API_OPENTELEMETRY_CONTEXT_CONTEXT_VALUE_H_
#define TW_OTEL_API_OPENTELEMETRY_CONTEXT_CONTEXT_VALUE_H_

#include <cstdint>

#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/nostd/variant.h"

namespace opentelemetry {
namespace trace {
class Span;
class SpanContext;
}  // namespace trace

namespace context {

using ContextValue =
    nostd::variant<nostd::monostate, bool, std::int64_t, std::uint64_t, double,
                   nostd::shared_ptr<trace::Span>,
                   nostd::shared_ptr<trace::SpanContext>>;

}  // namespace context
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_CONTEXT_CONTEXT_VALUE_H_
