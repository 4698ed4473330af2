#include "cloud/internal/oauth2_access_token_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

AccessTokenCredentials::AccessTokenCredentials(AccessToken access_token)
    : access_token_(std::move(access_token)) {}

StatusOr<AccessToken> AccessTokenCredentials::GetToken(TimePoint) {
  return access_token_;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
