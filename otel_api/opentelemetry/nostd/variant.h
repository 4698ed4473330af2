// The tracing API's variant type and its helpers (the standard ones).
#ifndef TW_OTEL_API_OPENTELEMETRY_NOSTD_VARIANT_H_
#define TW_OTEL_API_OPENTELEMETRY_NOSTD_VARIANT_H_

#include <variant>

namespace opentelemetry {
namespace nostd {

template <class... T>
using variant = std::variant<T...>;
using monostate = std::monostate;
using std::get;
using std::get_if;
using std::holds_alternative;
using std::visit;

}  // namespace nostd
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_NOSTD_VARIANT_H_
