// Trace-context propagation for outgoing requests.
//
// `MakePropagator` returns a composite of `CloudTraceContext` (the
// "x-cloud-trace-context" header: 32 hex digits of the trace id, "/", the
// span id as an unsigned decimal number, ";o=" and 1 or 0 for sampled) and
// the W3C propagator ("traceparent", "tracestate"), injected in that order.
// A context without a valid span writes no header.
#ifndef KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_PROPAGATOR_H
#define KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_PROPAGATOR_H

#include <memory>

#include "opentelemetry/context/propagation/text_map_propagator.h"

namespace korvel {
namespace cloud {
namespace internal {

constexpr char kCloudTraceContextHeader[] = "x-cloud-trace-context";

class CloudTraceContext
    : public opentelemetry::context::propagation::TextMapPropagator {
 public:
  // Incoming headers are not read: returns `context` unchanged.
  opentelemetry::context::Context Extract(
      opentelemetry::context::propagation::TextMapCarrier const& carrier,
      opentelemetry::context::Context& context) noexcept override;

  void Inject(opentelemetry::context::propagation::TextMapCarrier& carrier,
              opentelemetry::context::Context const& context) noexcept override;

  bool Fields(opentelemetry::nostd::function_ref<
              bool(opentelemetry::nostd::string_view)>
                  callback) const noexcept override;
};

std::unique_ptr<opentelemetry::context::propagation::TextMapPropagator>
MakePropagator();

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_PROPAGATOR_H
