// The HTTP client under the REST stubs of the service.
//
// Until the pooled libcurl client is part of the build, every stub factory
// gets `TransportUnavailableRestClient`, which fails each call with
// UNIMPLEMENTED "REST transport not available in this build". Stubs over a
// client of their own (tests) are made with the families'
// `Create<Family>RestStub` functions.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_TRANSPORT_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_TRANSPORT_H

#include <memory>
#include <string>

#include "cloud/internal/rest_client.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TransportUnavailableRestClient : public rest_internal::RestClient {
 public:
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Delete(
      rest_internal::RestContext&, rest_internal::RestRequest const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Get(
      rest_internal::RestContext&, rest_internal::RestRequest const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Patch(
      rest_internal::RestContext&, rest_internal::RestRequest const&,
      rest_internal::RestPayload const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Post(
      rest_internal::RestContext&, rest_internal::RestRequest const&,
      rest_internal::FormData const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Post(
      rest_internal::RestContext&, rest_internal::RestRequest const&,
      rest_internal::RestPayload const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Put(
      rest_internal::RestContext&, rest_internal::RestRequest const&,
      rest_internal::RestPayload const&) override;
};

// The client for `endpoint`, configured by `options` (which hold the
// credentials).
std::unique_ptr<rest_internal::RestClient> MakeTarnwellRestClient(
    std::string const& endpoint, Options const& options);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_TRANSPORT_H
