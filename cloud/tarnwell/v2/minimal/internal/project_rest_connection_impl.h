// The project connection over a stub chain: every call clones its policies
// from the thread's current options (the client installs the merged call
// options) and runs the REST retry loop.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REST_CONNECTION_IMPL_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REST_CONNECTION_IMPL_H

#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/project_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/project_idempotency_policy.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class ProjectRestConnectionImpl : public ProjectConnection {
 public:
  // `options` should be completed by `ProjectDefaultOptions`.
  ProjectRestConnectionImpl(std::shared_ptr<ProjectRestStub> stub,
                            Options options);

  Options options() override { return options_; }
  ItemStream<Project> ListProjects(ListProjectsRequest const& request) override;

 private:
  // Fresh policies for one call, from the call's options.
  static std::unique_ptr<RetryPolicy> retry_policy(Options const& options);
  static std::unique_ptr<internal::BackoffPolicy> backoff_policy(
      Options const& options);
  static std::unique_ptr<ProjectIdempotencyPolicy> idempotency_policy(
      Options const& options);

  std::shared_ptr<ProjectRestStub> stub_;
  Options options_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REST_CONNECTION_IMPL_H
