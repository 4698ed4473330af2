/*
 * Wraps another ProjectsConnection and runs the calls defined here inside a tracing helper,
 * leaving their content and results to the child. The helper follows the return type:
 * TracedUnaryCall for a value that is ready on return, TracedFutureCall for a future, and
 * TracedRangeCall for a stream of projects. Each call passes a span name and a lambda, and the
 * child is reached by running that lambda. The lambdas capture by reference, so they read the
 * method's own parameters and are valid only until the method returns.
 */
#include "cloud/resourcemanager/v3/internal/projects_tracing_connection.h"

#include <utility>

#include "cloud/internal/traced_call.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

// The by-value pointer is moved into child_, which makes the decorator a co-owner of the child
// without another reference count step.
ProjectsTracingConnection::ProjectsTracingConnection(
    std::shared_ptr<resourcemanager_v3::ProjectsConnection> child)
    : child_(std::move(child)) {}

StatusOr<rm::Project> ProjectsTracingConnection::GetProject(
    rm::GetProjectRequest const& request) {
  // The StatusOr is complete when the child returns, so a failure is an ordinary value here and
  // takes the same path as a project.
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::GetProject",
      [&] { return child_->GetProject(request); });
}

StreamRange<rm::Project> ProjectsTracingConnection::ListProjects(
    rm::ListProjectsRequest request) {
  // The element type is spelled out here, while the other helpers deduce theirs. The request is
  // this method's own copy and is moved into the child, so the lambda may run only once; a second
  // run would pass on a moved-from request.
  return internal::TracedRangeCall<rm::Project>(
      "resourcemanager_v3::ProjectsConnection::ListProjects",
      [&] { return child_->ListProjects(std::move(request)); });
}

StreamRange<rm::Project> ProjectsTracingConnection::SearchProjects(
    rm::SearchProjectsRequest request) {
  // Single use for the same reason as in ListProjects: running the lambda gives the request away.
  return internal::TracedRangeCall<rm::Project>(
      "resourcemanager_v3::ProjectsConnection::SearchProjects",
      [&] { return child_->SearchProjects(std::move(request)); });
}

// Follows an operation that already exists, such as one returned by the StartOnlyTag overload, so
// no create request is passed on this path.
future<StatusOr<rm::Project>> ProjectsTracingConnection::CreateProject(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::CreateProject",
      [&] { return child_->CreateProject(operation); });
}

// Yields the operation and not the project. The unnamed tag is there only to pick this overload,
// so a new StartOnlyTag{} is handed on to reach the matching overload of the child.
StatusOr<lro::Operation> ProjectsTracingConnection::CreateProject(
    StartOnlyTag, rm::CreateProjectRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::CreateProject",
      [&] { return child_->CreateProject(StartOnlyTag{}, request); });
}

// Goes from the request to the finished project through one future. The three CreateProject
// overloads use the same span name, so the name alone does not tell them apart in a trace.
future<StatusOr<rm::Project>> ProjectsTracingConnection::CreateProject(
    rm::CreateProjectRequest const& request) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::CreateProject",
      [&] { return child_->CreateProject(request); });
}

future<StatusOr<rm::Project>> ProjectsTracingConnection::UpdateProject(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::UpdateProject",
      [&] { return child_->UpdateProject(operation); });
}

StatusOr<lro::Operation> ProjectsTracingConnection::UpdateProject(
    StartOnlyTag, rm::UpdateProjectRequest const& request) {
  // Without StartOnlyTag{} the child call would select the overload that returns a future of the
  // project instead of the operation.
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::UpdateProject",
      [&] { return child_->UpdateProject(StartOnlyTag{}, request); });
}

future<StatusOr<rm::Project>> ProjectsTracingConnection::UpdateProject(
    rm::UpdateProjectRequest const& request) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::UpdateProject",
      [&] { return child_->UpdateProject(request); });
}

future<StatusOr<rm::Project>> ProjectsTracingConnection::MoveProject(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::MoveProject",
      [&] { return child_->MoveProject(operation); });
}

StatusOr<lro::Operation> ProjectsTracingConnection::MoveProject(
    StartOnlyTag, rm::MoveProjectRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::MoveProject",
      [&] { return child_->MoveProject(StartOnlyTag{}, request); });
}

future<StatusOr<rm::Project>> ProjectsTracingConnection::MoveProject(
    rm::MoveProjectRequest const& request) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::MoveProject",
      [&] { return child_->MoveProject(request); });
}

future<StatusOr<rm::Project>> ProjectsTracingConnection::DeleteProject(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::DeleteProject",
      [&] { return child_->DeleteProject(operation); });
}

StatusOr<lro::Operation> ProjectsTracingConnection::DeleteProject(
    StartOnlyTag, rm::DeleteProjectRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::DeleteProject",
      [&] { return child_->DeleteProject(StartOnlyTag{}, request); });
}

// A delete resolves to a project too, not to a bare status, so its result is handled like that of
// an update.
future<StatusOr<rm::Project>> ProjectsTracingConnection::DeleteProject(
    rm::DeleteProjectRequest const& request) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::DeleteProject",
      [&] { return child_->DeleteProject(request); });
}

future<StatusOr<rm::Project>> ProjectsTracingConnection::UndeleteProject(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::UndeleteProject",
      [&] { return child_->UndeleteProject(operation); });
}

StatusOr<lro::Operation> ProjectsTracingConnection::UndeleteProject(
    StartOnlyTag, rm::UndeleteProjectRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::UndeleteProject",
      [&] { return child_->UndeleteProject(StartOnlyTag{}, request); });
}

future<StatusOr<rm::Project>> ProjectsTracingConnection::UndeleteProject(
    rm::UndeleteProjectRequest const& request) {
  return internal::TracedFutureCall(
      "resourcemanager_v3::ProjectsConnection::UndeleteProject",
      [&] { return child_->UndeleteProject(request); });
}

StatusOr<iam::Policy> ProjectsTracingConnection::GetIamPolicy(
    iam::GetIamPolicyRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::GetIamPolicy",
      [&] { return child_->GetIamPolicy(request); });
}

// Reading a policy with GetIamPolicy and then writing it here gives two separate spans; this class
// opens none that covers both.
StatusOr<iam::Policy> ProjectsTracingConnection::SetIamPolicy(
    iam::SetIamPolicyRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::SetIamPolicy",
      [&] { return child_->SetIamPolicy(request); });
}

StatusOr<iam::TestIamPermissionsResponse>
ProjectsTracingConnection::TestIamPermissions(
    iam::TestIamPermissionsRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::TestIamPermissions",
      [&] { return child_->TestIamPermissions(request); });
}

// Hands back one reply about the operation. A caller that polls by repeating this call gets a
// separate span for each poll.
StatusOr<lro::Operation> ProjectsTracingConnection::GetOperation(
    lro::GetOperationRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::GetOperation",
      [&] { return child_->GetOperation(request); });
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
