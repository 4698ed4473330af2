// Credentials that always give one fixed access token, even past its
// expiration.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_ACCESS_TOKEN_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_ACCESS_TOKEN_CREDENTIALS_H

#include <string>

#include "cloud/internal/access_token.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class AccessTokenCredentials : public Credentials {
 public:
  explicit AccessTokenCredentials(AccessToken access_token);
  ~AccessTokenCredentials() override = default;

  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  AccessToken access_token_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_ACCESS_TOKEN_CREDENTIALS_H
