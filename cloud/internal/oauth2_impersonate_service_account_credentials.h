// Tokens of a target service account, minted by the IAM credentials
// service's generateAccessToken call with the source credentials; and the
// reader of "impersonated_service_account" credential files.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_IMPERSONATE_SERVICE_ACCOUNT_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_IMPERSONATE_SERVICE_ACCOUNT_CREDENTIALS_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct ImpersonatedServiceAccountCredentialsInfo {
  std::string service_account;
  std::vector<std::string> delegates;
  std::vector<std::string> scopes;
  std::optional<std::string> quota_project_id;
  // The source credentials document, as compact JSON text.
  std::string source_credentials;
};

// Every failure is INVALID_ARGUMENT whose message ends with `source`.
StatusOr<ImpersonatedServiceAccountCredentialsInfo>
ParseImpersonatedServiceAccountCredentials(std::string const& content,
                                           std::string const& source);

class ImpersonateServiceAccountCredentials : public Credentials {
 public:
  // Maps the configuration's base credentials with the default factory and
  // sends the IAM calls through `client_factory`.
  ImpersonateServiceAccountCredentials(
      internal::ImpersonateServiceAccountConfig const& config,
      HttpClientFactory client_factory);
  ImpersonateServiceAccountCredentials(
      internal::ImpersonateServiceAccountConfig const& config,
      std::shared_ptr<MinimalIamCredentialsRest> stub);
  ~ImpersonateServiceAccountCredentials() override = default;

  using Credentials::universe_domain;
  StatusOr<std::string> universe_domain(Options const& options) const override;
  // The same request every time; `now` is not used.
  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  std::shared_ptr<MinimalIamCredentialsRest> stub_;
  GenerateAccessTokenRequest request_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_IMPERSONATE_SERVICE_ACCOUNT_CREDENTIALS_H
