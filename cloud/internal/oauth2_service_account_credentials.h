// Service-account credentials: access tokens minted from a service-account
// key, either as self-signed JWTs or through the JWT-bearer grant at the
// token endpoint, and the entry points that load a key from JSON text or
// from a JSON or PKCS#12 key file.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_CREDENTIALS_H

#include <memory>
#include <string>
#include <utility>

#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/internal/oauth2_service_account_key.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "cloud/internal/rest_client.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class ServiceAccountCredentials : public Credentials {
 public:
  // `options` are merged with the key's token endpoint as
  // `ServiceAccountCredentialsTokenUriOption`; a caller's value wins.
  ServiceAccountCredentials(ServiceAccountCredentialsInfo info,
                            Options options, HttpClientFactory client_factory);
  ~ServiceAccountCredentials() override = default;

  // Signs with the key; a `signing_service_account` other than the key's
  // account is refused.
  StatusOr<std::vector<std::uint8_t>> SignBlob(
      std::optional<std::string> const& signing_service_account,
      std::string const& string_to_sign) const override;
  std::string AccountEmail() const override;
  std::string KeyId() const override;
  // NOT_FOUND when the key does not state them.
  StatusOr<std::string> universe_domain() const override;
  StatusOr<std::string> project_id() const override;
  StatusOr<AccessToken> GetToken(TimePoint now) override;

  // True when tokens come from the token endpoint rather than self-signed.
  bool UseOAuth() const;

 private:
  StatusOr<AccessToken> GetTokenOAuth(TimePoint now) const;
  StatusOr<AccessToken> GetTokenSelfSigned(TimePoint now) const;

  ServiceAccountCredentialsInfo info_;
  Options options_;
  HttpClientFactory client_factory_;
};

// The self-signed JWT of `info` at `tp`, valid for 3600 s.
StatusOr<std::string> MakeSelfSignedJWT(
    ServiceAccountCredentialsInfo const& info,
    std::chrono::system_clock::time_point tp);

// The header and claim-set JSON texts of the grant assertion at `tp`.
std::pair<std::string, std::string> AssertionComponentsFromInfo(
    ServiceAccountCredentialsInfo const& info,
    std::chrono::system_clock::time_point tp);

// The form of the JWT-bearer grant: its grant type and the signed assertion.
StatusOr<rest_internal::FormData> CreateServiceAccountRefreshPayload(
    ServiceAccountCredentialsInfo const& info,
    std::chrono::system_clock::time_point tp);

// Reads a JSON key (source "memory"), applies `options` and proves the key
// by signing one assertion.
StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromJsonContents(
    std::string const& contents, Options const& options,
    HttpClientFactory client_factory);
// The same from the key file at `path` (a regular file of at most 16 MiB).
StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromJsonFilePath(
    std::string const& path, Options const& options,
    HttpClientFactory client_factory);
// A PKCS#12 key file, opened with `ServiceAccountP12PasswordOption`.
StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromP12FilePath(
    std::string const& path, Options const& options,
    HttpClientFactory client_factory);
// A JSON key file, else a PKCS#12 one (whose error is reported).
StatusOr<std::shared_ptr<Credentials>>
CreateServiceAccountCredentialsFromFilePath(std::string const& path,
                                            Options const& options,
                                            HttpClientFactory client_factory);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_CREDENTIALS_H
