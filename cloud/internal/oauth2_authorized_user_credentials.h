// User-account credentials: a client id, a client secret and a refresh
// token from an "authorized_user" JSON document, exchanged at the token
// endpoint for access tokens with the refresh-token grant.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_AUTHORIZED_USER_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_AUTHORIZED_USER_CREDENTIALS_H

#include <string>

#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct AuthorizedUserCredentialsInfo {
  std::string client_id;
  std::string client_secret;
  std::string refresh_token;
  std::string token_uri;
  std::string universe_domain;
};

// Reads the JSON text `content`; `source` names it in error messages and
// `default_token_uri` is used when the document has no "token_uri". Every
// failure is INVALID_ARGUMENT; nothing throws.
StatusOr<AuthorizedUserCredentialsInfo> ParseAuthorizedUserCredentials(
    std::string const& content, std::string const& source,
    std::string const& default_token_uri);

class AuthorizedUserCredentials : public Credentials {
 public:
  AuthorizedUserCredentials(AuthorizedUserCredentialsInfo info,
                            Options options, HttpClientFactory client_factory);
  ~AuthorizedUserCredentials() override = default;

  // One refresh-token grant per call, with a client of its own. The token
  // endpoint must pass `ValidateTokenUri`, else nothing is sent.
  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  AuthorizedUserCredentialsInfo info_;
  Options options_;
  HttpClientFactory client_factory_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_AUTHORIZED_USER_CREDENTIALS_H
