// The value of a span attribute or event attribute.
#ifndef TW_OTEL_API_OPENTELEMETRY_COMMON_ATTRIBUTE_VALUE_H_
#define TW_OTEL_API_OPENTELEMETRY_COMMON_ATTRIBUTE_VALUE_H_

#include <cstdint>

#include "opentelemetry/nostd/string_view.h"
#include "opentelemetry/nostd/variant.h"

namespace opentelemetry {
namespace common {

// String values are views: a span that keeps them must copy them.
using AttributeValue = nostd::variant<bool, std::int32_t, std::int64_t,
                                      std::uint32_t, std::uint64_t, double,
                                      const char*, nostd::string_view>;

}  // namespace common
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_COMMON_ATTRIBUTE_VALUE_H_
