// The option that switches on distributed tracing for one client.
//
// With `OpenTelemetryTracingOption` true, the client's connections and stubs
// start a span per operation and add the trace context to outgoing requests.
// Absent or false, no span is made. The environment variable
// KORVEL_CLOUD_CPP_OPENTELEMETRY_TRACING sets it for every client when it is
// not empty.
#ifndef KORVEL_CLOUD_OPENTELEMETRY_OPTIONS_H
#define KORVEL_CLOUD_OPENTELEMETRY_OPTIONS_H

namespace korvel {
namespace cloud {

struct OpenTelemetryTracingOption {
  using Type = bool;
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_OPENTELEMETRY_OPTIONS_H
