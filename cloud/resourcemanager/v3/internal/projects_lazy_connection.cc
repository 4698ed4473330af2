/*
 * Forwards Projects calls to a connection that is built when the first of them arrives. Each
 * forwarding method asks `connection_.get()` for the real connection and passes its arguments
 * straight on, so results and errors come back as the real connection gave them.
 * MakeProjectsLazyConnection supplies the two parts: defaulted options, ready at once for
 * `options()`, and a factory that holds the caller's own options and runs later.
 */
#include "cloud/resourcemanager/v3/internal/projects_lazy_connection.h"

#include <utility>

#include "cloud/resourcemanager/v3/internal/projects_option_defaults.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

// Stores both arguments without running the factory. They are not checked against each other:
// `options()` reports `options` even if `make` builds a connection with other settings.
ProjectsLazyConnection::ProjectsLazyConnection(Options options, Factory make)
    : options_(std::move(options)), connection_(std::move(make)) {}

StatusOr<rm::Project> ProjectsLazyConnection::GetProject(
    rm::GetProjectRequest const& request) {
  // `get()` is asked on each call and not once in the constructor, which would make the connection
  // too early. The call that comes first also bears the cost of making it.
  return connection_.get()->GetProject(request);
}

StreamRange<rm::Project> ProjectsLazyConnection::ListProjects(
    rm::ListProjectsRequest request) {
  // The request is this method's own object and is not read again, so it can be moved on instead
  // of copied.
  return connection_.get()->ListProjects(std::move(request));
}

StreamRange<rm::Project> ProjectsLazyConnection::SearchProjects(
    rm::SearchProjectsRequest request) {
  return connection_.get()->SearchProjects(std::move(request));
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::CreateProject(
    lro::Operation const& operation) {
  // Taking up an operation started earlier may well be the first call on this object, so it goes
  // through `get()` too and does not assume that a start call came before.
  return connection_.get()->CreateProject(operation);
}

StatusOr<lro::Operation> ProjectsLazyConnection::CreateProject(
    StartOnlyTag tag, rm::CreateProjectRequest const& request) {
  // `tag` has to be passed on: without it the call would select the overload that returns a future
  // of the project.
  return connection_.get()->CreateProject(tag, request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::CreateProject(
    rm::CreateProjectRequest const& request) {
  return connection_.get()->CreateProject(request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::UpdateProject(
    lro::Operation const& operation) {
  return connection_.get()->UpdateProject(operation);
}

StatusOr<lro::Operation> ProjectsLazyConnection::UpdateProject(
    StartOnlyTag tag, rm::UpdateProjectRequest const& request) {
  return connection_.get()->UpdateProject(tag, request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::UpdateProject(
    rm::UpdateProjectRequest const& request) {
  return connection_.get()->UpdateProject(request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::MoveProject(
    lro::Operation const& operation) {
  return connection_.get()->MoveProject(operation);
}

StatusOr<lro::Operation> ProjectsLazyConnection::MoveProject(
    StartOnlyTag tag, rm::MoveProjectRequest const& request) {
  return connection_.get()->MoveProject(tag, request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::MoveProject(
    rm::MoveProjectRequest const& request) {
  return connection_.get()->MoveProject(request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::DeleteProject(
    lro::Operation const& operation) {
  return connection_.get()->DeleteProject(operation);
}

StatusOr<lro::Operation> ProjectsLazyConnection::DeleteProject(
    StartOnlyTag tag, rm::DeleteProjectRequest const& request) {
  return connection_.get()->DeleteProject(tag, request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::DeleteProject(
    rm::DeleteProjectRequest const& request) {
  return connection_.get()->DeleteProject(request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::UndeleteProject(
    lro::Operation const& operation) {
  return connection_.get()->UndeleteProject(operation);
}

StatusOr<lro::Operation> ProjectsLazyConnection::UndeleteProject(
    StartOnlyTag tag, rm::UndeleteProjectRequest const& request) {
  return connection_.get()->UndeleteProject(tag, request);
}

future<StatusOr<rm::Project>> ProjectsLazyConnection::UndeleteProject(
    rm::UndeleteProjectRequest const& request) {
  return connection_.get()->UndeleteProject(request);
}

StatusOr<iam::Policy> ProjectsLazyConnection::GetIamPolicy(
    iam::GetIamPolicyRequest const& request) {
  return connection_.get()->GetIamPolicy(request);
}

StatusOr<iam::Policy> ProjectsLazyConnection::SetIamPolicy(
    iam::SetIamPolicyRequest const& request) {
  return connection_.get()->SetIamPolicy(request);
}

StatusOr<iam::TestIamPermissionsResponse>
ProjectsLazyConnection::TestIamPermissions(
    iam::TestIamPermissionsRequest const& request) {
  return connection_.get()->TestIamPermissions(request);
}

StatusOr<lro::Operation> ProjectsLazyConnection::GetOperation(
    lro::GetOperationRequest const& request) {
  return connection_.get()->GetOperation(request);
}

std::shared_ptr<resourcemanager_v3::ProjectsConnection>
MakeProjectsLazyConnection(Options options) {
  // Must run before the lambda below moves `options` away; the other way round, the defaults would
  // be worked out from a moved-from object.
  auto defaulted = ProjectsDefaultOptions(std::string{}, options);
  return std::make_shared<ProjectsLazyConnection>(
      std::move(defaulted), [options = std::move(options)] {
        // Uses the caller's options, not `defaulted`, so the defaults the real connection applies
        // have to agree with those reported by `options()`. The second test compares the endpoint
        // and authority of the two.
        return resourcemanager_v3::MakeProjectsConnection(options);
      });
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
