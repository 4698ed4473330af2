// Credentials without authentication: an empty token, so requests carry no
// "authorization" header.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_ANONYMOUS_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_ANONYMOUS_CREDENTIALS_H

#include <string>

#include "cloud/internal/access_token.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class AnonymousCredentials : public Credentials {
 public:
  AnonymousCredentials() = default;
  ~AnonymousCredentials() override = default;

  // An empty token that expires at `now`.
  StatusOr<AccessToken> GetToken(TimePoint now) override;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_ANONYMOUS_CREDENTIALS_H
