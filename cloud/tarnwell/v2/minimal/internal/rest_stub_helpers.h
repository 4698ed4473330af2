// What every REST stub of the service shares: the preparation of an HTTP
// request from a request record and the per-call context, and the headers
// that the metadata decorators add to the context.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_STUB_HELPERS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_STUB_HELPERS_H

#include <chrono>
#include <string>
#include <vector>

#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_request.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Copies the context's headers into `request`, each with its values joined
// by "&"; headers without a name are skipped.
void AddContextHeaders(rest_internal::RestContext const& context,
                       rest_internal::RestRequest& request);

// The request record's HTTP request (its `BuildRestRequest` overload) with
// the context's headers added.
template <typename Request>
StatusOr<rest_internal::RestRequest> PrepareRestRequest(
    rest_internal::RestContext& context, Request const& request) {
  auto rest_request = BuildRestRequest(request);
  if (!rest_request) return rest_request;
  AddContextHeaders(context, *rest_request);
  return rest_request;
}

// The context to hand the transport with a prepared request: the call's
// options and no headers. The transport sends the context's headers too, and
// the prepared request already carries them, so passing the call's context
// would send every header twice (a user project "p" would arrive as "p,p").
rest_internal::RestContext TransportContext(
    rest_internal::RestContext const& context);

// Adds the identification and per-call headers to the context:
// "x-korv-api-client" always, "x-korv-request-params" for a non-empty list
// of routing parameters, and "x-korv-user-project", "x-korv-quota-user" and
// "x-server-timeout" when the thread's current options hold them.
void AddMetadataHeaders(rest_internal::RestContext& context,
                        std::string const& api_client_header,
                        std::vector<std::string> const& params);

// A server timeout in seconds with exactly three decimals ("12.345").
std::string FormatServerTimeout(std::chrono::milliseconds timeout);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_STUB_HELPERS_H
