// Prepares each call's context with the connection's authentication
// strategy; a failure is the call's result and nothing is sent.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_AUTH_DECORATOR_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_AUTH_DECORATOR_H

#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/resourcemanager/v3/internal/projects_stub.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

// Wraps another ProjectsStub and is one itself, so it can stand anywhere in a chain of stubs.
// There is no central hook: each override performs the authentication step on its own, and a newly
// added one must do the same before it forwards.
class ProjectsAuth : public ProjectsStub {
 public:
  // Takes shared ownership of both objects and checks neither. Both must be non-null, since the
  // methods dereference them unconditionally.
  ProjectsAuth(std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
               std::shared_ptr<ProjectsStub> child)
      : auth_(std::move(auth)), child_(std::move(child)) {}

  // The context is borrowed for the length of the call and modified in place. A gRPC ClientContext
  // serves a single RPC, so a retry has to come in with a new one, which is then configured again.
  StatusOr<rm::Project> GetProject(
      grpc::ClientContext &context, Options const &options,
      rm::GetProjectRequest const &request) override;

  StatusOr<rm::ListProjectsResponse> ListProjects(
      grpc::ClientContext &context, Options const &options,
      rm::ListProjectsRequest const &request) override;

  StatusOr<rm::SearchProjectsResponse> SearchProjects(
      grpc::ClientContext &context, Options const &options,
      rm::SearchProjectsRequest const &request) override;

  // Shared pointers replace the references of the blocking form because the context and options
  // must outlive this call, until the future is satisfied.
  future<StatusOr<lro::Operation>> AsyncCreateProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::CreateProjectRequest const &request) override;

  // Options come by value here, unlike in GetProject, so the signature matches the other blocking
  // calls that start an operation. The method table in the connection binds these through one
  // member-pointer type.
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

  // Reads an operation's state once; it neither waits nor polls.
  StatusOr<lro::Operation> GetOperation(
      grpc::ClientContext &context, Options const &options,
      lro::GetOperationRequest const &request) override;

  // The non-blocking counterpart of GetOperation, for callers that must not hold a thread while
  // the context is prepared.
  future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) override;

  // The future reports only whether the request to cancel succeeded, not how the operation itself
  // ended.
  future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) override;

 private:
  // Set once in the constructor and shared by all calls, including overlapping ones.
  std::shared_ptr<internal::GrpcAuthenticationStrategy> auth_;
  // The next stub in the chain. Asynchronous callbacks copy this pointer, so the stub can live
  // longer than this object.
  std::shared_ptr<ProjectsStub> child_;
};

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_AUTH_DECORATOR_H
