#include "cloud/internal/service_endpoint.h"

#include "absl/strings/match.h"
#include "absl/strings/strip.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/universe_domain_options.h"

namespace korvel {
namespace cloud {
namespace internal {

std::string UniverseDomainEndpoint(std::string default_endpoint,
                                   Options const& options) {
  if (!options.has<UniverseDomainOption>()) return default_endpoint;
  absl::string_view host = default_endpoint;
  absl::ConsumeSuffix(&host, ".");
  absl::ConsumeSuffix(&host, kDefaultUniverseDomainSuffix);
  return std::string(host) + "." + options.get<UniverseDomainOption>();
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
