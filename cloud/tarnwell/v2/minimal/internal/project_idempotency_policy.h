// Which project calls a retry loop may send again: the listing is a read,
// so it is idempotent for every request.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_IDEMPOTENCY_POLICY_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_IDEMPOTENCY_POLICY_H

#include <memory>

#include "cloud/internal/idempotency.h"
#include "cloud/tarnwell/v2/minimal/internal/project_request.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class ProjectIdempotencyPolicy {
 public:
  virtual ~ProjectIdempotencyPolicy() = default;
  virtual std::unique_ptr<ProjectIdempotencyPolicy> clone() const;
  virtual Idempotency ListProjects(ListProjectsRequest const& request);
};

std::unique_ptr<ProjectIdempotencyPolicy> MakeDefaultProjectIdempotencyPolicy();

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_IDEMPOTENCY_POLICY_H
