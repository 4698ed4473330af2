// Hands out tracers by instrumentation name, version and schema URL.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_TRACER_PROVIDER_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_TRACER_PROVIDER_H_

#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/nostd/string_view.h"
#include "opentelemetry/trace/tracer.h"

namespace opentelemetry {
namespace trace {

class TracerProvider {
 public:
  virtual ~TracerProvider() = default;

  virtual nostd::shared_ptr<Tracer> GetTracer(
      nostd::string_view library_name, nostd::string_view library_version = "",
      nostd::string_view schema_url = "") noexcept = 0;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_TRACER_PROVIDER_H_
