/*
 * Writes request headers into the call's grpc::ClientContext and then hands the call to the next
 * stub. Each override picks the request field that routes the call, where it uses one, and goes
 * through a SetMetadata() overload, which checks the options before it touches the context. If the
 * check fails, its status becomes the result of the call, wrapped in a ready future by the
 * asynchronous methods, and the child is not called. The members are set in the constructor and
 * just read afterwards, so calls share no changing state in this class.
 */
#include "cloud/resourcemanager/v3/internal/projects_metadata_decorator.h"

#include "cloud/internal/api_client_header.h"
#include "cloud/internal/grpc_request_metadata.h"
#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

// An empty `api_client_header` is replaced by the generated library header once, here, so the
// calls can use the member without checking it.
ProjectsMetadata::ProjectsMetadata(
    std::shared_ptr<ProjectsStub> child,
    std::multimap<std::string, std::string> fixed_metadata,
    std::string api_client_header)
    : child_(std::move(child)),
      fixed_metadata_(std::move(fixed_metadata)),
      api_client_header_(api_client_header.empty()
                             ? internal::GeneratedLibClientHeader()
                             : std::move(api_client_header)) {}

StatusOr<rm::Project> ProjectsMetadata::GetProject(
    grpc::ClientContext &context, Options const &options,
    rm::GetProjectRequest const &request) {
  // The value is URL-encoded because the header is a list of key=value pairs: a raw `&` or `=` in
  // a name would read as a separator. A name `a&b` travels as `name=a%26b`.
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->GetProject(context, options, request);
}

StatusOr<rm::ListProjectsResponse> ProjectsMetadata::ListProjects(
    grpc::ClientContext &context, Options const &options,
    rm::ListProjectsRequest const &request) {
  // Uses the overload without routing parameters, so this call carries no routing header;
  // SearchProjects does the same.
  auto status = SetMetadata(context, options);
  if (!status.ok()) return status;
  return child_->ListProjects(context, options, request);
}

StatusOr<rm::SearchProjectsResponse> ProjectsMetadata::SearchProjects(
    grpc::ClientContext &context, Options const &options,
    rm::SearchProjectsRequest const &request) {
  auto status = SetMetadata(context, options);
  if (!status.ok()) return status;
  return child_->SearchProjects(context, options, request);
}

future<StatusOr<lro::Operation>> ProjectsMetadata::AsyncCreateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::CreateProjectRequest const &request) {
  // The pointers are dereferenced here, before they are moved into the child call below, so
  // neither may be null. The order matters: after the move they no longer hold the context and
  // options.
  auto status = SetMetadata(*context, *options);
  // The failure is delivered through the future, so a caller handles it in the same place as an
  // error from the service. `cq` is not used on this path.
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncCreateProject(cq, std::move(context), std::move(options),
                                    request);
}

StatusOr<lro::Operation> ProjectsMetadata::CreateProject(
    grpc::ClientContext &context, Options options,
    rm::CreateProjectRequest const &request) {
  // `options` is this method's own copy. It is read here first and moved to the child afterwards,
  // which saves a second copy.
  auto status = SetMetadata(context, options);
  if (!status.ok()) return status;
  return child_->CreateProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsMetadata::AsyncUpdateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UpdateProjectRequest const &request) {
  // The name sits inside the nested project message, so the key is the field path `project.name`.
  // If the request has no project, protobuf returns a default one and the header is sent with an
  // empty value.
  auto status = SetMetadata(
      *context, *options,
      "project.name=" + internal::UrlEncode(request.project().name()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncUpdateProject(cq, std::move(context), std::move(options),
                                    request);
}

StatusOr<lro::Operation> ProjectsMetadata::UpdateProject(
    grpc::ClientContext &context, Options options,
    rm::UpdateProjectRequest const &request) {
  // Must use the same key as AsyncUpdateProject, so that the blocking and asynchronous forms route
  // alike.
  auto status = SetMetadata(
      context, options,
      "project.name=" + internal::UrlEncode(request.project().name()));
  if (!status.ok()) return status;
  return child_->UpdateProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsMetadata::AsyncMoveProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::MoveProjectRequest const &request) {
  // Routed by the name in the request itself, with the plain `name` key; the delete and undelete
  // calls follow the same pattern.
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncMoveProject(cq, std::move(context), std::move(options),
                                  request);
}

StatusOr<lro::Operation> ProjectsMetadata::MoveProject(
    grpc::ClientContext &context, Options options,
    rm::MoveProjectRequest const &request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->MoveProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsMetadata::AsyncDeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::DeleteProjectRequest const &request) {
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncDeleteProject(cq, std::move(context), std::move(options),
                                    request);
}

StatusOr<lro::Operation> ProjectsMetadata::DeleteProject(
    grpc::ClientContext &context, Options options,
    rm::DeleteProjectRequest const &request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->DeleteProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsMetadata::AsyncUndeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UndeleteProjectRequest const &request) {
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncUndeleteProject(cq, std::move(context),
                                      std::move(options), request);
}

StatusOr<lro::Operation> ProjectsMetadata::UndeleteProject(
    grpc::ClientContext &context, Options options,
    rm::UndeleteProjectRequest const &request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->UndeleteProject(context, std::move(options), request);
}

StatusOr<iam::Policy> ProjectsMetadata::GetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::GetIamPolicyRequest const &request) {
  // The IAM requests identify their target in `resource`, not `name`, and the key has to follow
  // the field. The three IAM methods here share this form.
  auto status = SetMetadata(
      context, options, "resource=" + internal::UrlEncode(request.resource()));
  if (!status.ok()) return status;
  return child_->GetIamPolicy(context, options, request);
}

StatusOr<iam::Policy> ProjectsMetadata::SetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::SetIamPolicyRequest const &request) {
  auto status = SetMetadata(
      context, options, "resource=" + internal::UrlEncode(request.resource()));
  if (!status.ok()) return status;
  return child_->SetIamPolicy(context, options, request);
}

StatusOr<iam::TestIamPermissionsResponse> ProjectsMetadata::TestIamPermissions(
    grpc::ClientContext &context, Options const &options,
    iam::TestIamPermissionsRequest const &request) {
  auto status = SetMetadata(
      context, options, "resource=" + internal::UrlEncode(request.resource()));
  if (!status.ok()) return status;
  return child_->TestIamPermissions(context, options, request);
}

StatusOr<lro::Operation> ProjectsMetadata::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  // This name is the operation's, not a project's, so a poll is routed by the operation that it
  // asks about.
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->GetOperation(context, options, request);
}

future<StatusOr<lro::Operation>> ProjectsMetadata::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::GetOperationRequest const &request) {
  // Runs again for each poll that comes through here, and adds headers to the context passed in,
  // so each poll needs a context of its own.
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok())
    return make_ready_future(StatusOr<lro::Operation>(std::move(status)));
  return child_->AsyncGetOperation(cq, std::move(context), std::move(options),
                                   request);
}

future<Status> ProjectsMetadata::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::CancelOperationRequest const &request) {
  // Routed by the operation name as in AsyncGetOperation, so a cancel carries the same routing
  // value as the polls of that operation.
  auto status = SetMetadata(*context, *options,
                            "name=" + internal::UrlEncode(request.name()));
  // The result type is a plain Status, so the failure needs no StatusOr around it.
  if (!status.ok()) return make_ready_future(Status(std::move(status)));
  return child_->AsyncCancelOperation(cq, std::move(context),
                                      std::move(options), request);
}

// Expects `request_params` as finished key=value text; the callers have already encoded the value.
Status ProjectsMetadata::SetMetadata(grpc::ClientContext &context,
                                     Options const &options,
                                     std::string const &request_params) {
  // Checked before the first header is added, so a refused call leaves the context as it was.
  auto status = internal::ValidateRequestMetadataOptions(options);
  if (!status.ok()) return status;
  // AddMetadata appends and does not replace: a second pass over the same context would send the
  // header twice.
  context.AddMetadata("x-korv-request-params", request_params);
  // The fixed metadata and the client header are members that later calls use again, so they are
  // passed without being moved.
  internal::SetRequestMetadata(context, options, fixed_metadata_,
                               api_client_header_);
  return status;
}

// Leaves the routing header out altogether instead of sending it with an empty value. The check
// and the remaining headers are the same as in the other overload.
Status ProjectsMetadata::SetMetadata(grpc::ClientContext &context,
                                     Options const &options) {
  auto status = internal::ValidateRequestMetadataOptions(options);
  if (!status.ok()) return status;
  internal::SetRequestMetadata(context, options, fixed_metadata_,
                               api_client_header_);
  return status;
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
