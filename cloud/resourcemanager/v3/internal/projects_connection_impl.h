// The retrying Projects connection over the stub stack.
//
// Each operation reads its policies from the calling thread's current
// options merged over the connection's own (the current ones win), so a
// call made without options installed still has every policy. Unary calls
// run the gRPC retry loop; the paged calls return a range that loads one
// page at a time, each page with its own retry budget.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_CONNECTION_IMPL_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_CONNECTION_IMPL_H

#include <memory>

#include "cloud/background_threads.h"
#include "cloud/resourcemanager/v3/internal/projects_stub.h"
#include "cloud/resourcemanager/v3/projects_connection.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

class ProjectsConnectionImpl : public resourcemanager_v3::ProjectsConnection {
 public:
  ProjectsConnectionImpl(std::unique_ptr<BackgroundThreads> background,
                         std::shared_ptr<ProjectsStub> stub, Options options);
  ~ProjectsConnectionImpl() override;

  Options options() override { return options_; }

  StatusOr<rm::Project> GetProject(
      rm::GetProjectRequest const& request) override;
  StreamRange<rm::Project> ListProjects(
      rm::ListProjectsRequest request) override;
  StreamRange<rm::Project> SearchProjects(
      rm::SearchProjectsRequest request) override;
  StatusOr<iam::Policy> GetIamPolicy(
      iam::GetIamPolicyRequest const& request) override;
  StatusOr<iam::Policy> SetIamPolicy(
      iam::SetIamPolicyRequest const& request) override;
  StatusOr<iam::TestIamPermissionsResponse> TestIamPermissions(
      iam::TestIamPermissionsRequest const& request) override;
  StatusOr<lro::Operation> GetOperation(
      lro::GetOperationRequest const& request) override;

 private:
  // The calling thread's options over the connection's own.
  std::shared_ptr<Options const> CallOptions() const;

  std::unique_ptr<BackgroundThreads> background_;
  std::shared_ptr<ProjectsStub> stub_;
  Options options_;
};

// The connection the factory returns for completed options.
std::shared_ptr<resourcemanager_v3::ProjectsConnection>
MakeProjectsConnectionFromParts(std::unique_ptr<BackgroundThreads> background,
                                std::shared_ptr<ProjectsStub> stub,
                                Options options);

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_CONNECTION_IMPL_H
