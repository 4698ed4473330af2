// External-account credentials: a subject token from another identity
// provider is exchanged for an access token at the configured token
// endpoint, optionally followed by the impersonation of a service account
// with the exchanged token.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_CREDENTIALS_H

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "cloud/internal/json_parsing.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_external_account_token_source.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct ExternalAccountImpersonationConfig {
  std::string url;
  std::string service_account;
  std::int64_t token_lifetime = 3600;
};

struct WorkforcePoolAudience {
  std::string pool_id;
};
struct WorkloadIdentityPoolAudience {
  std::string project;
  std::string pool_id;
};
using ExternalAccountAudiencePool =
    std::variant<std::monostate, WorkforcePoolAudience,
                 WorkloadIdentityPoolAudience>;

struct ExternalAccountInfo {
  std::string audience;
  std::string subject_token_type;
  std::string token_url;
  ExternalAccountTokenSource token_source;
  std::optional<ExternalAccountImpersonationConfig> impersonation_config;
  std::string universe_domain;
  std::optional<std::string> workforce_pool_user_project;
  ExternalAccountAudiencePool audience_pool;
};

StatusOr<ExternalAccountInfo> ParseExternalAccountConfiguration(
    std::string const& configuration, internal::ErrorContext const& context);

StatusOr<std::optional<ExternalAccountImpersonationConfig>>
GetExternalAccountImpersonationConfiguration(
    nlohmann::json const& json, internal::ErrorContext const& context);

// An AWS source first, then a URL source, then a file source. A source
// naming an AWS environment is never taken for a URL or file source.
StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSource(
    nlohmann::json const& credentials_source, std::string const& audience,
    internal::ErrorContext const& context);

ExternalAccountAudiencePool ClassifyExternalAccountAudience(
    std::string const& audience);

class ExternalAccountCredentials : public Credentials {
 public:
  ExternalAccountCredentials(ExternalAccountInfo info,
                             HttpClientFactory client_factory,
                             Options options);
  ~ExternalAccountCredentials() override = default;

  using Credentials::universe_domain;
  StatusOr<std::string> universe_domain(Options const& options) const override;
  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  StatusOr<AccessToken> GetTokenImpersonation(
      std::string const& access_token, internal::ErrorContext const& context);

  ExternalAccountInfo info_;
  HttpClientFactory client_factory_;
  Options options_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_EXTERNAL_ACCOUNT_CREDENTIALS_H
