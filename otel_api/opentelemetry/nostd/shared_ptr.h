// The tracing API's shared pointer type. The API this layer mirrors ships its
// own ABI-stable copy; inside one build the standard one serves the same role.
#ifndef TW_OTEL_API_OPENTELEMETRY_NOSTD_SHARED_PTR_H_
#define TW_OTEL_API_OPENTELEMETRY_NOSTD_SHARED_PTR_H_

#include <memory>

namespace opentelemetry {
namespace nostd {

template <class T>
using shared_ptr = std::shared_ptr<T>;

}  // namespace nostd
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_NOSTD_SHARED_PTR_H_
