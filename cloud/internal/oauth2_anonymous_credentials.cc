#include "cloud/internal/oauth2_anonymous_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

StatusOr<AccessToken> AnonymousCredentials::GetToken(TimePoint now) {
  return AccessToken{std::string(), now};
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
