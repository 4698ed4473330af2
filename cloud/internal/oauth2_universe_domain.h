// The universe domain that credentials report when nothing else is known.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_UNIVERSE_DOMAIN_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_UNIVERSE_DOMAIN_H

#include <string>

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// The domain under which the service's public endpoints live when no other
// universe is configured.
std::string DefaultUniverseDomain();

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_UNIVERSE_DOMAIN_H
