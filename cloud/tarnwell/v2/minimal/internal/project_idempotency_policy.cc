/*
 * Marks every listing as idempotent, whatever the request holds, and creates the default policy.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_idempotency_policy.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::unique_ptr<ProjectIdempotencyPolicy> ProjectIdempotencyPolicy::clone()
    const {
  // Creates a plain base object and does not copy *this, so a derived policy must override clone
  // to keep its type.
  return std::make_unique<ProjectIdempotencyPolicy>();
}

Idempotency ProjectIdempotencyPolicy::ListProjects(ListProjectsRequest const&) {
  return Idempotency::kIdempotent;
}

std::unique_ptr<ProjectIdempotencyPolicy>
MakeDefaultProjectIdempotencyPolicy() {
  return std::make_unique<ProjectIdempotencyPolicy>();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
