/*
 * Implements the REST client interface without any network access. Each verb ignores its arguments
 * and hands back the status built by one shared helper, so all verbs fail alike. Nothing is
 * written to the context or read from the request.
 */
#include "cloud/tarnwell/v2/minimal/internal/rest_transport.h"

#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using Result = StatusOr<std::unique_ptr<rest_internal::RestResponse>>;

// The error details are captured here, so they name this helper whichever verb was called.
Result Unavailable() {
  return internal::UnimplementedError(
      "REST transport not available in this build", KV_ERROR_INFO());
}

}  // namespace

Result TransportUnavailableRestClient::Delete(
    rest_internal::RestContext&, rest_internal::RestRequest const&) {
  return Unavailable();
}
Result TransportUnavailableRestClient::Get(rest_internal::RestContext&,
                                           rest_internal::RestRequest const&) {
  return Unavailable();
}
Result TransportUnavailableRestClient::Patch(
    rest_internal::RestContext&, rest_internal::RestRequest const&,
    rest_internal::RestPayload const&) {
  return Unavailable();
}
// The two `Post` overloads differ only in the body type, form data or raw payload, and fail in the
// same way.
Result TransportUnavailableRestClient::Post(rest_internal::RestContext&,
                                            rest_internal::RestRequest const&,
                                            rest_internal::FormData const&) {
  return Unavailable();
}
Result TransportUnavailableRestClient::Post(rest_internal::RestContext&,
                                            rest_internal::RestRequest const&,
                                            rest_internal::RestPayload const&) {
  return Unavailable();
}
Result TransportUnavailableRestClient::Put(rest_internal::RestContext&,
                                           rest_internal::RestRequest const&,
                                           rest_internal::RestPayload const&) {
  return Unavailable();
}

// Succeeds for any endpoint and options, since neither is read; a caller learns that there is no
// transport from its first call, not from here.
std::unique_ptr<rest_internal::RestClient> MakeTarnwellRestClient(
    std::string const& /*endpoint*/, Options const& /*options*/) {
  return std::make_unique<TransportUnavailableRestClient>();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
