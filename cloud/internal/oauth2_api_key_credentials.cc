#include "cloud/internal/oauth2_api_key_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

ApiKeyCredentials::ApiKeyCredentials(std::string api_key)
    : api_key_(std::move(api_key)) {}

StatusOr<rest_internal::HttpHeader> ApiKeyCredentials::AuthenticationHeader(
    TimePoint) {
  return rest_internal::HttpHeader("x-korv-api-key", api_key_);
}

StatusOr<AccessToken> ApiKeyCredentials::GetToken(TimePoint now) {
  return AccessToken{std::string(), now};
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
