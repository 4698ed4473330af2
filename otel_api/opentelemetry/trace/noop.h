// The no-op tracing implementation in effect until a host installs a tracer
// provider: spans record nothing and carry an invalid span context, so the
// propagators write no headers.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_NOOP_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_NOOP_H_

#include <memory>

#include "opentelemetry/trace/default_span.h"
#include "opentelemetry/trace/span.h"
#include "opentelemetry/trace/tracer.h"
#include "opentelemetry/trace/tracer_provider.h"

namespace opentelemetry {
namespace trace {

class NoopSpan final : public NonRecordingSpan {
 public:
  explicit NoopSpan(const nostd::shared_ptr<Tracer>& tracer) noexcept
      : NonRecordingSpan(SpanContext::GetInvalid()), tracer_(tracer) {}

 private:
  nostd::shared_ptr<Tracer> tracer_;
};

class NoopTracer final : public Tracer,
                         public std::enable_shared_from_this<NoopTracer> {
 public:
  using Tracer::StartSpan;
  nostd::shared_ptr<Span> StartSpan(nostd::string_view,
                                    const common::KeyValueIterable&,
                                    const SpanContextKeyValueIterable&,
                                    const StartSpanOptions&) noexcept override {
    return std::make_shared<NoopSpan>(shared_from_this());
  }
};

class NoopTracerProvider final : public TracerProvider {
 public:
  NoopTracerProvider() : tracer_(std::make_shared<NoopTracer>()) {}

  nostd::shared_ptr<Tracer> GetTracer(nostd::string_view, nostd::string_view,
                                      nostd::string_view) noexcept override {
    return tracer_;
  }

 private:
  nostd::shared_ptr<NoopTracer> tracer_;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_NOOP_H_
