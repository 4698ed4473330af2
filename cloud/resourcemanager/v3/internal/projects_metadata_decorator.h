// Adds the routing header and the request metadata of the options to each
// call. Options whose values cannot travel as headers end the call with
// INVALID_ARGUMENT before anything is sent.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_METADATA_DECORATOR_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_METADATA_DECORATOR_H

#include <map>
#include <string>

#include "cloud/resourcemanager/v3/internal/projects_stub.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

// A stub that wraps another stub, so it can stand wherever a ProjectsStub is expected and be
// stacked with others. It adds headers and leaves the request itself unchanged.
class ProjectsMetadata : public ProjectsStub {
 public:
  // `child` must not be null, since each method calls through it without a check. `fixed_metadata`
  // goes out with each call that passes the option check, whatever its options are.
  ProjectsMetadata(std::shared_ptr<ProjectsStub> child,
                   std::multimap<std::string, std::string> fixed_metadata,
                   std::string api_client_header = "");

  // The plain blocking calls take the options by reference and pass the same reference on to the
  // child.
  StatusOr<rm::Project> GetProject(
      grpc::ClientContext &context, Options const &options,
      rm::GetProjectRequest const &request) override;

  // Sent without a routing header, as is SearchProjects.
  StatusOr<rm::ListProjectsResponse> ListProjects(
      grpc::ClientContext &context, Options const &options,
      rm::ListProjectsRequest const &request) override;

  StatusOr<rm::SearchProjectsResponse> SearchProjects(
      grpc::ClientContext &context, Options const &options,
      rm::SearchProjectsRequest const &request) override;

  // `context` and `options` must not be null, as they are read before the child is called. If the
  // options are refused, the returned future is already satisfied.
  future<StatusOr<lro::Operation>> AsyncCreateProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::CreateProjectRequest const &request) override;

  // The blocking start takes the options by value, unlike the other blocking calls, and moves them
  // on to the child.
  StatusOr<lro::Operation> CreateProject(
      grpc::ClientContext &context, Options options,
      rm::CreateProjectRequest const &request) override;

  // Routed by the name of the project inside the request, under the key `project.name`.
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

  // The IAM calls are routed by the `resource` field of the request.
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

  // Routed by the name of the operation; the context has to be a new one for each poll.
  future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) override;

  // An OK status is the child's answer to the cancel request; it does not tell how the operation
  // itself ended.
  future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) override;

 private:
  // Adds the routing header and then the metadata from the options. `request_params` must already
  // be encoded. On a status that is not OK the context is unchanged and the caller must return
  // without calling the child.
  Status SetMetadata(grpc::ClientContext &context, Options const &options,
                     std::string const &request_params);
  // For requests that are sent without routing parameters.
  Status SetMetadata(grpc::ClientContext &context, Options const &options);

  // Shared ownership keeps the wrapped stub alive for at least as long as this object.
  std::shared_ptr<ProjectsStub> child_;
  // A multimap, so one header name can be sent with several values.
  std::multimap<std::string, std::string> fixed_metadata_;
  // Not the raw constructor argument: when that is empty, this holds the generated default.
  std::string api_client_header_;
};

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_METADATA_DECORATOR_H
