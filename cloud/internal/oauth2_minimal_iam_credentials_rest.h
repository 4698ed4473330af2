// The small REST client of the IAM credentials service that credential
// kinds use: minting an access token for an impersonated service account,
// and reading the allowed locations of a principal.
//
// Every call is authorised with the source credentials, sent through a
// client made for that call and answered with a value or a `Status`. The
// service host is that of the source credentials' universe domain.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_MINIMAL_IAM_CREDENTIALS_REST_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_MINIMAL_IAM_CREDENTIALS_REST_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/internal/json_parsing.h"
#include "cloud/internal/oauth2_allowed_locations_request.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/internal/rest_response.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct GenerateAccessTokenRequest {
  std::string service_account;
  std::chrono::seconds lifetime{0};
  std::vector<std::string> scopes;
  std::vector<std::string> delegates;
};

struct AllowedLocationsResponse {
  std::vector<std::string> locations;
  std::string encoded_locations;
};

class MinimalIamCredentialsRest {
 public:
  virtual ~MinimalIamCredentialsRest() = default;
  virtual StatusOr<AccessToken> GenerateAccessToken(
      GenerateAccessTokenRequest const& request) = 0;
  virtual StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkforcePoolAllowedLocationsRequest const& request) = 0;
  virtual StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkloadIdentityPoolAllowedLocationsRequest const& request) = 0;
  virtual StatusOr<AllowedLocationsResponse> AllowedLocations(
      ServiceAccountAllowedLocationsRequest const& request) = 0;
  virtual StatusOr<std::string> universe_domain(
      Options const& options) const = 0;
};

class MinimalIamCredentialsRestStub : public MinimalIamCredentialsRest {
 public:
  MinimalIamCredentialsRestStub(std::shared_ptr<Credentials> credentials,
                                Options options,
                                HttpClientFactory client_factory);

  StatusOr<AccessToken> GenerateAccessToken(
      GenerateAccessTokenRequest const& request) override;
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkforcePoolAllowedLocationsRequest const& request) override;
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkloadIdentityPoolAllowedLocationsRequest const& request) override;
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      ServiceAccountAllowedLocationsRequest const& request) override;
  StatusOr<std::string> universe_domain(Options const& options) const override;

 private:
  std::string Endpoint() const;
  StatusOr<AllowedLocationsResponse> AllowedLocationsHelper(
      std::string const& url);
  StatusOr<std::unique_ptr<rest_internal::RestClient>> MakeClient() const;

  std::shared_ptr<Credentials> credentials_;
  Options options_;
  HttpClientFactory client_factory_;
};

// Logs each call and its result at INFO; tokens are never written.
class MinimalIamCredentialsRestLogging : public MinimalIamCredentialsRest {
 public:
  explicit MinimalIamCredentialsRestLogging(
      std::shared_ptr<MinimalIamCredentialsRest> child)
      : child_(std::move(child)) {}

  StatusOr<AccessToken> GenerateAccessToken(
      GenerateAccessTokenRequest const& request) override;
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkforcePoolAllowedLocationsRequest const& request) override;
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkloadIdentityPoolAllowedLocationsRequest const& request) override;
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      ServiceAccountAllowedLocationsRequest const& request) override;
  StatusOr<std::string> universe_domain(Options const& options) const override;

 private:
  std::shared_ptr<MinimalIamCredentialsRest> child_;
};

// The stub over `credentials`, inside the logging decorator when the
// logging components hold "rpc" or "raw-client".
std::shared_ptr<MinimalIamCredentialsRest> MakeMinimalIamCredentialsRestStub(
    std::shared_ptr<Credentials> credentials, Options options,
    HttpClientFactory client_factory);

// The generateAccessToken answer: "accessToken" and an RFC 3339
// "expireTime". HTTP errors become their status.
StatusOr<AccessToken> ParseGenerateAccessTokenResponse(
    rest_internal::RestResponse& response,
    internal::ErrorContext const& context);
// The allowedLocations answer: "locations" and "encodedLocations".
StatusOr<AllowedLocationsResponse> ParseAllowedLocationsResponse(
    rest_internal::RestResponse& response,
    internal::ErrorContext const& context);
// The same over bodies of 2xx answers already read (the fuzzing entry
// points).
StatusOr<AccessToken> ParseGenerateAccessTokenResponseBody(
    absl::string_view body, internal::ErrorContext const& context);
StatusOr<AllowedLocationsResponse> ParseAllowedLocationsResponseBody(
    absl::string_view body, internal::ErrorContext const& context);

// The compact generateAccessToken body; invalid UTF-8 is INVALID_ARGUMENT.
StatusOr<std::string> GenerateAccessTokenBody(
    GenerateAccessTokenRequest const& request);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_MINIMAL_IAM_CREDENTIALS_REST_H
