// The universe domain a client runs in, and the policies used when the
// domain is looked up from credentials.
#ifndef KORVEL_CLOUD_INTERNAL_UNIVERSE_DOMAIN_OPTIONS_H
#define KORVEL_CLOUD_INTERNAL_UNIVERSE_DOMAIN_OPTIONS_H

#include <memory>
#include <string>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"

namespace korvel {
namespace cloud {
namespace internal {

// The domain under which the client's service hosts lie; service hosts of
// the default universe move to the same service name in this domain.
struct UniverseDomainOption {
  using Type = std::string;
};

struct UniverseDomainRetryPolicyOption {
  using Type = std::shared_ptr<RetryPolicy>;
};

struct UniverseDomainBackoffPolicyOption {
  using Type = std::shared_ptr<BackoffPolicy>;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_UNIVERSE_DOMAIN_OPTIONS_H
