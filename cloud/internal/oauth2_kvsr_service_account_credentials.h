// Credentials of a KVSR hosted-cloud service account: a JSON key file with
// an elliptic-curve (P-256) private key and a token-exchange endpoint.
//
// Every token request signs a fresh ES256 JWT naming the account, valid for
// an hour, and exchanges it at the key's "token_uri" with a JSON token
// exchange; the answer's access token and lifetime make the token. The
// object keeps no token (the cache in front of it does) and no decoded key.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_KVSR_SERVICE_ACCOUNT_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_KVSR_SERVICE_ACCOUNT_CREDENTIALS_H

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/internal/rest_response.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class KVSRServiceAccountCredentials : public Credentials {
 public:
  struct Info {
    std::string project;
    std::string private_key_id;
    std::string private_key;
    std::string name;
    std::string ca_cert_path;
    std::string token_uri;
    // Not from the key file: set from the configuration after parsing.
    std::string audience;
  };

  static StatusOr<std::shared_ptr<Credentials>> CreateFromFilePath(
      std::string const& path, std::string const& audience,
      Options const& options, HttpClientFactory client_factory);
  static StatusOr<std::shared_ptr<Credentials>> CreateFromJsonContents(
      std::string const& contents, std::string const& audience,
      Options const& options, HttpClientFactory client_factory);

  // The exchange's answer, whose HTTP status the caller found to be 2xx:
  // "access_token", "expires_in", "token_type" and "issued_token_type" are
  // required. The body is read up to 1 MiB; a read failure is returned.
  static StatusOr<AccessToken> ParseRefreshResponse(
      rest_internal::RestResponse& response, TimePoint now);

  KVSRServiceAccountCredentials(Info info, Options options,
                                HttpClientFactory client_factory);
  // Overwrites the private key text before its memory is released.
  ~KVSRServiceAccountCredentials() override;

  using Credentials::project_id;
  std::string AccountEmail() const override { return info_.name; }
  std::string KeyId() const override { return info_.private_key_id; }
  StatusOr<std::string> project_id() const override { return info_.project; }
  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  Info info_;
  Options options_;
  HttpClientFactory client_factory_;
};

StatusOr<KVSRServiceAccountCredentials::Info>
ParseKVSRServiceAccountCredentials(std::string const& content,
                                   std::string const& source);

// The compact JSON header and claim set of the account's JWT at `tp`.
std::pair<std::string, std::string> KVSRAssertionComponents(
    KVSRServiceAccountCredentials::Info const& info,
    std::chrono::system_clock::time_point tp);

// The token-exchange request body with a JWT signed for `tp`.
StatusOr<nlohmann::json> KVSRTokenExchangePayload(
    KVSRServiceAccountCredentials::Info const& info,
    std::chrono::system_clock::time_point tp);

// `KVSRServiceAccountCredentials::ParseRefreshResponse` over a body already
// read (also the fuzzing entry point).
StatusOr<AccessToken> ParseKVSRRefreshResponseBody(
    std::string const& body, std::chrono::system_clock::time_point now);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_KVSR_SERVICE_ACCOUNT_CREDENTIALS_H
