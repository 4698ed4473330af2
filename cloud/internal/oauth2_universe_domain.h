// The universe domain that credentials report when nothing else is known,
// and the one a credentials document states.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_UNIVERSE_DOMAIN_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_UNIVERSE_DOMAIN_H

#include <string>

#include <nlohmann/json.hpp>

#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// The domain under which the service's public endpoints live when no other
// universe is configured.
std::string DefaultUniverseDomain();

// The "universe_domain" member of `json` when it is a non-empty string;
// `DefaultUniverseDomain()` when `json` is not an object or has no such
// member. A member of another type, or an empty one, is INVALID_ARGUMENT
// with empty error details.
StatusOr<std::string> GetUniverseDomainFromCredentialsJson(
    nlohmann::json const& json);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_UNIVERSE_DOMAIN_H
