// The policies of the Projects connection and the options that carry them.
//
// The stored policies are prototypes: every call clones the retry and
// backoff policies it uses, so no budget or delay state carries over from
// one call to the next. Only UNAVAILABLE is retried.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_OPTIONS_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_OPTIONS_H

#include <chrono>
#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/polling_policy.h"
#include "cloud/status.h"
#include "korvel/cloud/resourcemanager/v3/projects.pb.h"
#include "korvel/iam/v1/iam_policy.pb.h"
#include "korvel/longrunning/operations.pb.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

struct ProjectsRetryTraits : internal::UnavailableOnlyRetryTraits {};

}  // namespace resourcemanager_v3_internal

namespace resourcemanager_v3 {

class ProjectsRetryPolicy : public RetryPolicy {
 public:
  ~ProjectsRetryPolicy() override = default;
};

// Retries until a fixed time after its construction (a clone starts anew).
using ProjectsLimitedTimeRetryPolicy = internal::ClientLimitedTimeRetryPolicy<
    ProjectsRetryPolicy, resourcemanager_v3_internal::ProjectsRetryTraits>;

// Which requests may be sent again after a failure.
class ProjectsConnectionIdempotencyPolicy {
 public:
  virtual ~ProjectsConnectionIdempotencyPolicy() = default;
  virtual std::unique_ptr<ProjectsConnectionIdempotencyPolicy> clone() const {
    return std::make_unique<ProjectsConnectionIdempotencyPolicy>();
  }
  virtual Idempotency GetProject(
      korvel::cloud::resourcemanager::v3::GetProjectRequest const&) {
    return Idempotency::kIdempotent;
  }
  virtual Idempotency ListProjects(
      korvel::cloud::resourcemanager::v3::ListProjectsRequest) {
    return Idempotency::kIdempotent;
  }
  virtual Idempotency SearchProjects(
      korvel::cloud::resourcemanager::v3::SearchProjectsRequest) {
    return Idempotency::kIdempotent;
  }
  // A long-running start is never repeated by default, whatever it asks.
  virtual Idempotency CreateProject(
      korvel::cloud::resourcemanager::v3::CreateProjectRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency UpdateProject(
      korvel::cloud::resourcemanager::v3::UpdateProjectRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency MoveProject(
      korvel::cloud::resourcemanager::v3::MoveProjectRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency DeleteProject(
      korvel::cloud::resourcemanager::v3::DeleteProjectRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency UndeleteProject(
      korvel::cloud::resourcemanager::v3::UndeleteProjectRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency GetIamPolicy(
      korvel::iam::v1::GetIamPolicyRequest const&) {
    return Idempotency::kIdempotent;
  }
  // Only a write guarded by an etag can be repeated safely.
  virtual Idempotency SetIamPolicy(
      korvel::iam::v1::SetIamPolicyRequest const& request) {
    return request.policy().etag().empty()
               ? Idempotency::kNonIdempotent
               : Idempotency::kIdempotent;
  }
  virtual Idempotency TestIamPermissions(
      korvel::iam::v1::TestIamPermissionsRequest const&) {
    return Idempotency::kIdempotent;
  }
  virtual Idempotency GetOperation(
      korvel::longrunning::GetOperationRequest const&) {
    return Idempotency::kIdempotent;
  }
};

struct ProjectsRetryPolicyOption {
  using Type = std::shared_ptr<ProjectsRetryPolicy>;
};
struct ProjectsBackoffPolicyOption {
  using Type = std::shared_ptr<internal::BackoffPolicy>;
};
struct ProjectsPollingPolicyOption {
  using Type = std::shared_ptr<PollingPolicy>;
};
struct ProjectsConnectionIdempotencyPolicyOption {
  using Type = std::shared_ptr<ProjectsConnectionIdempotencyPolicy>;
};

using ProjectsPolicyOptionList =
    OptionList<ProjectsRetryPolicyOption, ProjectsBackoffPolicyOption,
               ProjectsPollingPolicyOption,
               ProjectsConnectionIdempotencyPolicyOption>;

}  // namespace resourcemanager_v3
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_OPTIONS_H
