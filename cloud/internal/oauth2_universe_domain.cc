/*
 * Reads the universe domain from a parsed credentials document, falling back to the default when
 * the member is absent but reporting an error when it is present and unusable.
 */
#include "cloud/internal/oauth2_universe_domain.h"

#include "cloud/internal/deployment_constants.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

std::string DefaultUniverseDomain() { return internal::kDefaultUniverseDomain; }

StatusOr<std::string> GetUniverseDomainFromCredentialsJson(
    nlohmann::json const& json) {
  if (!json.is_object()) return DefaultUniverseDomain();
  auto it = json.find("universe_domain");
  if (it == json.end()) return DefaultUniverseDomain();
  // A JSON null is a member that is present with the wrong type, so it is an error and does not
  // select the default.
  if (!it->is_string()) {
    return Status(
        StatusCode::kInvalidArgument,
        "Invalid type for universe_domain field in credentials; expected "
        "string");
  }
  auto value = it->get<std::string>();
  if (value.empty()) {
    return Status(StatusCode::kInvalidArgument,
                  "universe_domain field in credentials file cannot be empty");
  }
  return value;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
