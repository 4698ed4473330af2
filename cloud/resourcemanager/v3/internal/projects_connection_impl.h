// The retrying Projects connection over the stub stack.
//
// Each operation reads its policies from the calling thread's current
// options merged over the connection's own (the current ones win), so a
// call made without options installed still has every policy. Unary calls
// run the gRPC retry loop; the paged calls return a range that loads one
// page at a time, each page with its own retry budget.
//
// The long-running methods run on the background threads' completion
// queue: the start-and-await form sends its start call through the
// asynchronous retry loop and polls the operation until it is done, the
// await form polls an operation the caller has (after checking that its
// metadata belongs to the method), and the start-only form sends the start
// call through the synchronous retry loop and returns the operation as the
// service gave it.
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
  future<StatusOr<rm::Project>> CreateProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> CreateProject(
      StartOnlyTag, rm::CreateProjectRequest const& request) override;
  future<StatusOr<rm::Project>> CreateProject(
      rm::CreateProjectRequest const& request) override;
  future<StatusOr<rm::Project>> UpdateProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> UpdateProject(
      StartOnlyTag, rm::UpdateProjectRequest const& request) override;
  future<StatusOr<rm::Project>> UpdateProject(
      rm::UpdateProjectRequest const& request) override;
  future<StatusOr<rm::Project>> MoveProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> MoveProject(
      StartOnlyTag, rm::MoveProjectRequest const& request) override;
  future<StatusOr<rm::Project>> MoveProject(
      rm::MoveProjectRequest const& request) override;
  future<StatusOr<rm::Project>> DeleteProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> DeleteProject(
      StartOnlyTag, rm::DeleteProjectRequest const& request) override;
  future<StatusOr<rm::Project>> DeleteProject(
      rm::DeleteProjectRequest const& request) override;
  future<StatusOr<rm::Project>> UndeleteProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> UndeleteProject(
      StartOnlyTag, rm::UndeleteProjectRequest const& request) override;
  future<StatusOr<rm::Project>> UndeleteProject(
      rm::UndeleteProjectRequest const& request) override;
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
