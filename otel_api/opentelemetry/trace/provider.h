// The process-wide tracer provider. Until a host sets one, it is the no-op
// provider. Lookups and replacement are thread-safe.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_PROVIDER_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_PROVIDER_H_

#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/tracer_provider.h"

namespace opentelemetry {
namespace trace {

class Provider {
 public:
  static nostd::shared_ptr<TracerProvider> GetTracerProvider() noexcept;

  // A null provider restores the no-op provider.
  static void SetTracerProvider(
      const nostd::shared_ptr<TracerProvider>& provider) noexcept;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_PROVIDER_H_
