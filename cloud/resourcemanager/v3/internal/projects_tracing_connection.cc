#include "cloud/resourcemanager/v3/internal/projects_tracing_connection.h"

#include <utility>

#include "cloud/internal/traced_call.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

ProjectsTracingConnection::ProjectsTracingConnection(
    std::shared_ptr<resourcemanager_v3::ProjectsConnection> child)
    : child_(std::move(child)) {}

StatusOr<rm::Project> ProjectsTracingConnection::GetProject(
    rm::GetProjectRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::GetProject",
      [&] { return child_->GetProject(request); });
}

StreamRange<rm::Project> ProjectsTracingConnection::ListProjects(
    rm::ListProjectsRequest request) {
  return internal::TracedRangeCall<rm::Project>(
      "resourcemanager_v3::ProjectsConnection::ListProjects",
      [&] { return child_->ListProjects(std::move(request)); });
}

StreamRange<rm::Project> ProjectsTracingConnection::SearchProjects(
    rm::SearchProjectsRequest request) {
  return internal::TracedRangeCall<rm::Project>(
      "resourcemanager_v3::ProjectsConnection::SearchProjects",
      [&] { return child_->SearchProjects(std::move(request)); });
}

StatusOr<iam::Policy> ProjectsTracingConnection::GetIamPolicy(
    iam::GetIamPolicyRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::GetIamPolicy",
      [&] { return child_->GetIamPolicy(request); });
}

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

StatusOr<lro::Operation> ProjectsTracingConnection::GetOperation(
    lro::GetOperationRequest const& request) {
  return internal::TracedUnaryCall(
      "resourcemanager_v3::ProjectsConnection::GetOperation",
      [&] { return child_->GetOperation(request); });
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
