// Request and response logging of the REST logging decorators.
//
// `LogWrapper` writes one DEBUG line before the wrapped call (the request's
// debug text and the context's headers) and one after it (the response's
// debug text, or the status). Nothing is formatted unless the library's log
// sink takes DEBUG records. The call's result is returned unchanged. A
// response body always prints as "REDACTED"; the bearer token never reaches
// the context (the transport adds it), and a header named like a credential
// would print masked.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_LOG_WRAPPER_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_LOG_WRAPPER_H

#include <string>
#include <utility>

#include "absl/strings/str_cat.h"
#include "absl/strings/string_view.h"
#include "cloud/internal/rest_context.h"
#include "cloud/log.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// True when the options' logging components hold "rpc": the stub
// factories then stack the logging decorator.
bool RpcLoggingEnabled(Options const& options);

// The INFO line "Enabled logging for REST rpc calls", naming `factory`.
void LogRpcLoggingEnabled(char const* factory);

// The tracing options of the logging decorators: the options' value, or the
// defaults.
TracingOptions RestTracingOptions(Options const& options);

// True when a DEBUG line would be kept.
bool DebugLoggingEnabled();

// Writes one DEBUG line that names the function `LogWrapper`.
void LogWrapperLine(std::string line);

// ", Context {" + one entry per header + " }".
std::string ContextHeadersText(rest_internal::RestContext const& context,
                               TracingOptions const& options);

std::string StatusText(Status const& status);

template <typename Functor, typename Request>
auto LogWrapper(Functor&& functor, rest_internal::RestContext& context,
                Request const& request, char const* where,
                absl::string_view request_name, absl::string_view response_name,
                TracingOptions const& options)
    -> decltype(functor(context, request)) {
  if (DebugLoggingEnabled()) {
    LogWrapperLine(absl::StrCat(where, "() << ",
                                request.DebugString(request_name, options),
                                ContextHeadersText(context, options)));
  }
  auto response = functor(context, request);
  if (DebugLoggingEnabled()) {
    if (!response) {
      LogWrapperLine(
          absl::StrCat(where, "() >> status=", StatusText(response.status())));
    } else {
      LogWrapperLine(absl::StrCat(
          where,
          "() >> response=", response->DebugString(response_name, options)));
    }
  }
  return response;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_LOG_WRAPPER_H
