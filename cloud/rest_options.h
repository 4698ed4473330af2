// Options read only by the REST clients and their transport.
#ifndef KORVEL_CLOUD_REST_OPTIONS_H
#define KORVEL_CLOUD_REST_OPTIONS_H

#include <chrono>

#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {

// How long the service may spend on one request, sent to it with each call.
struct ServerTimeoutOption {
  using Type = std::chrono::milliseconds;
};

// How request and response logging of the REST clients lays out messages.
struct RestTracingOptionsOption {
  using Type = TracingOptions;
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_REST_OPTIONS_H
