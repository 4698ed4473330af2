// Options read only by the REST clients and their transport.
#ifndef KORVEL_CLOUD_REST_OPTIONS_H
#define KORVEL_CLOUD_REST_OPTIONS_H

#include <curl/curl.h>

#include <chrono>
#include <functional>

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

namespace experimental {

// Called with (easy handle, TLS library context, user pointer) when libcurl
// sets up a TLS connection, to adjust the context; its result goes back to
// libcurl.
struct SslCtxCallbackOption {
  using Type = std::function<CURLcode(CURL*, void*, void*)>;
};

}  // namespace experimental
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_REST_OPTIONS_H
