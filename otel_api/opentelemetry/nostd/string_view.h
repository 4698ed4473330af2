// The tracing API's non-owning string type (the standard one).
#ifndef TW_OTEL_API_OPENTELEMETRY_NOSTD_STRING_VIEW_H_
#define TW_OTEL_API_OPENTELEMETRY_NOSTD_STRING_VIEW_H_

#include <string_view>

namespace opentelemetry {
namespace nostd {

using string_view = std::string_view;

}  // namespace nostd
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_NOSTD_STRING_VIEW_H_
