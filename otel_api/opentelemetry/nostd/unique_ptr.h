// The tracing API's owning pointer type (the standard one).
#ifndef TW_OTEL_API_OPENTELEMETRY_NOSTD_UNIQUE_PTR_H_
#define TW_OTEL_API_OPENTELEMETRY_NOSTD_UNIQUE_PTR_H_

#include <memory>

namespace opentelemetry {
namespace nostd {

template <class T>
using unique_ptr = std::unique_ptr<T>;

}  // namespace nostd
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_NOSTD_UNIQUE_PTR_H_
