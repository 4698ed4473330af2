#include "cloud/internal/oauth2_universe_domain.h"

#include "cloud/internal/deployment_constants.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

std::string DefaultUniverseDomain() { return internal::kDefaultUniverseDomain; }

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
