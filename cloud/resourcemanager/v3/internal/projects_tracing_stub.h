// A client span around each call, its context injected into the call's
// metadata.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_TRACING_STUB_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_TRACING_STUB_H

#include <opentelemetry/context/propagation/text_map_propagator.h>

#include "cloud/resourcemanager/v3/internal/projects_stub.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

class ProjectsTracingStub : public ProjectsStub {
 public:
  explicit ProjectsTracingStub(std::shared_ptr<ProjectsStub> child);

  StatusOr<rm::Project> GetProject(
      grpc::ClientContext &context, Options const &options,
      rm::GetProjectRequest const &request) override;

  StatusOr<rm::ListProjectsResponse> ListProjects(
      grpc::ClientContext &context, Options const &options,
      rm::ListProjectsRequest const &request) override;

  StatusOr<rm::SearchProjectsResponse> SearchProjects(
      grpc::ClientContext &context, Options const &options,
      rm::SearchProjectsRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncCreateProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::CreateProjectRequest const &request) override;

  StatusOr<lro::Operation> CreateProject(
      grpc::ClientContext &context, Options options,
      rm::CreateProjectRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncUpdateProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::UpdateProjectRequest const &request) override;

  StatusOr<lro::Operation> UpdateProject(
      grpc::ClientContext &context, Options options,
      rm::UpdateProjectRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncMoveProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::MoveProjectRequest const &request) override;

  StatusOr<lro::Operation> MoveProject(
      grpc::ClientContext &context, Options options,
      rm::MoveProjectRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncDeleteProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::DeleteProjectRequest const &request) override;

  StatusOr<lro::Operation> DeleteProject(
      grpc::ClientContext &context, Options options,
      rm::DeleteProjectRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncUndeleteProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::UndeleteProjectRequest const &request) override;

  StatusOr<lro::Operation> UndeleteProject(
      grpc::ClientContext &context, Options options,
      rm::UndeleteProjectRequest const &request) override;

  StatusOr<iam::Policy> GetIamPolicy(
      grpc::ClientContext &context, Options const &options,
      iam::GetIamPolicyRequest const &request) override;

  StatusOr<iam::Policy> SetIamPolicy(
      grpc::ClientContext &context, Options const &options,
      iam::SetIamPolicyRequest const &request) override;

  StatusOr<iam::TestIamPermissionsResponse> TestIamPermissions(
      grpc::ClientContext &context, Options const &options,
      iam::TestIamPermissionsRequest const &request) override;

  StatusOr<lro::Operation> GetOperation(
      grpc::ClientContext &context, Options const &options,
      lro::GetOperationRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) override;

  future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) override;

 private:
  std::shared_ptr<ProjectsStub> child_;
  std::shared_ptr<opentelemetry::context::propagation::TextMapPropagator>
      propagator_;
};

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_TRACING_STUB_H
