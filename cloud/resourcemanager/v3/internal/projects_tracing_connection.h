// The Projects connection decorator that records one client span per
// operation ("resourcemanager_v3::ProjectsConnection::<operation>"). A list
// operation's span stays open while its range is walked. The factory adds
// it when tracing is enabled.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_TRACING_CONNECTION_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_TRACING_CONNECTION_H

#include <memory>

#include "cloud/resourcemanager/v3/internal/projects_stub.h"
#include "cloud/resourcemanager/v3/projects_connection.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

// Is itself a ProjectsConnection, so it can stand wherever the wrapped connection could, and can
// wrap one that is already decorated. It keeps no data about calls: the child pointer is its only
// field, and whatever belongs to one call lives in that call.
class ProjectsTracingConnection
    : public resourcemanager_v3::ProjectsConnection {
 public:
  // Marked explicit so that a plain shared_ptr to a connection is not converted silently into a
  // tracing decorator.
  explicit ProjectsTracingConnection(
      std::shared_ptr<resourcemanager_v3::ProjectsConnection> child);

  // Forwarded without a span, since no operation is run. The value is fetched from the child on
  // each call and not stored here.
  Options options() override { return child_->options(); }

  StatusOr<rm::Project> GetProject(
      rm::GetProjectRequest const& request) override;
  // The request is taken by value, unlike the one of GetProject, so that the implementation can
  // move it into the child.
  StreamRange<rm::Project> ListProjects(
      rm::ListProjectsRequest request) override;
  StreamRange<rm::Project> SearchProjects(
      rm::SearchProjectsRequest request) override;
  // The five operations that change a project have three forms: follow a given operation, start
  // only, or go from request to project. Override all three together, because an override hides
  // base overloads of the same name that are not redeclared here.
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
  // Must not be null, as the methods, options() included, dereference it without a test. It is set
  // in the constructor and not reassigned by any method.
  std::shared_ptr<resourcemanager_v3::ProjectsConnection> child_;
};

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_TRACING_CONNECTION_H
