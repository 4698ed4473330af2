// Credentials that send an API key in its own header instead of a bearer
// token.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_API_KEY_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_API_KEY_CREDENTIALS_H

#include <string>

#include "cloud/internal/access_token.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class ApiKeyCredentials : public Credentials {
 public:
  explicit ApiKeyCredentials(std::string api_key);
  ~ApiKeyCredentials() override = default;

  // "x-korv-api-key" with the key as its one value; never fails.
  StatusOr<rest_internal::HttpHeader> AuthenticationHeader(
      TimePoint now) override;
  // As for anonymous credentials: an empty token that expires at `now`.
  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  std::string api_key_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_API_KEY_CREDENTIALS_H
