// Credentials that only report a failure: the configuration or creation
// error of the credentials a client asked for.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_ERROR_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_ERROR_CREDENTIALS_H

#include <string>

#include "cloud/internal/access_token.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class ErrorCredentials : public Credentials {
 public:
  explicit ErrorCredentials(Status status);
  ~ErrorCredentials() override = default;

  StatusOr<std::string> universe_domain(Options const& options) const override;
  StatusOr<std::string> universe_domain() const override;
  StatusOr<AccessToken> GetToken(TimePoint now) override;

 private:
  Status status_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_ERROR_CREDENTIALS_H
