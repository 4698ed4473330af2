// A Projects connection that makes the real one on its first call.
// `options()` answers from the defaulted options without making it, so a
// client can be built over this connection at no cost.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_LAZY_CONNECTION_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_LAZY_CONNECTION_H

#include <memory>

#include "cloud/internal/lazy_connection.h"
#include "cloud/resourcemanager/v3/projects_connection.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

// The overrides forward to what `connection_` holds, apart from `options()`, which reads
// `options_`. A virtual method added to ProjectsConnection with a body of its own needs an
// override here too: without one, the base class would answer the call and the made connection
// would not be reached.
class ProjectsLazyConnection : public resourcemanager_v3::ProjectsConnection {
 public:
  using Factory =
      internal::LazyConnection<resourcemanager_v3::ProjectsConnection>::Factory;

  // `options` are what `options()` returns; `make` builds the connection.
  ProjectsLazyConnection(Options options, Factory make);

  // Returns a copy, so a caller can change it without affecting later calls. Going through
  // `connection_` here would make the connection just to read its settings.
  Options options() override { return options_; }

  StatusOr<rm::Project> GetProject(
      rm::GetProjectRequest const& request) override;
  // Takes the request by value, unlike GetProject, so a caller that is done with its request can
  // move it in and save a copy.
  StreamRange<rm::Project> ListProjects(
      rm::ListProjectsRequest request) override;
  StreamRange<rm::Project> SearchProjects(
      rm::SearchProjectsRequest request) override;
  // Create has three overloads, and update, move, delete and undelete repeat the pattern. This one
  // takes an Operation that already exists and gives a future for its project.
  future<StatusOr<rm::Project>> CreateProject(
      lro::Operation const& operation) override;
  // Gives back the Operation itself and no future for the project. Its type is what the overload
  // above accepts, so starting and waiting can be done apart.
  StatusOr<lro::Operation> CreateProject(
      StartOnlyTag tag, rm::CreateProjectRequest const& request) override;
  // Goes from request to future project in one call, for callers that have no use for the
  // Operation in between.
  future<StatusOr<rm::Project>> CreateProject(
      rm::CreateProjectRequest const& request) override;
  future<StatusOr<rm::Project>> UpdateProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> UpdateProject(
      StartOnlyTag tag, rm::UpdateProjectRequest const& request) override;
  future<StatusOr<rm::Project>> UpdateProject(
      rm::UpdateProjectRequest const& request) override;
  future<StatusOr<rm::Project>> MoveProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> MoveProject(
      StartOnlyTag tag, rm::MoveProjectRequest const& request) override;
  future<StatusOr<rm::Project>> MoveProject(
      rm::MoveProjectRequest const& request) override;
  future<StatusOr<rm::Project>> DeleteProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> DeleteProject(
      StartOnlyTag tag, rm::DeleteProjectRequest const& request) override;
  future<StatusOr<rm::Project>> DeleteProject(
      rm::DeleteProjectRequest const& request) override;
  future<StatusOr<rm::Project>> UndeleteProject(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> UndeleteProject(
      StartOnlyTag tag, rm::UndeleteProjectRequest const& request) override;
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
  // Separate from whatever options the factory holds; a change to one does not reach the other.
  Options options_;
  // Holds the factory at first, then the connection it made, which later calls share.
  internal::LazyConnection<resourcemanager_v3::ProjectsConnection> connection_;
};

// The connection the factory would make for `options`, made on first use.
std::shared_ptr<resourcemanager_v3::ProjectsConnection>
MakeProjectsLazyConnection(Options options);

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_LAZY_CONNECTION_H
