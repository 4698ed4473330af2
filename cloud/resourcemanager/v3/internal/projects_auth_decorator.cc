/*
 * Puts an authentication step in front of the Projects stub's calls and then hands each call to
 * the next stub. The blocking methods configure the caller's context in place and return at once
 * on an error, so child_ sees only contexts that were configured successfully. The asynchronous
 * ones give the context to AsyncCallWithConfiguredContext together with a callback that forwards
 * the call when the context comes back. Both paths read auth_ and child_ and write neither, so
 * nothing carries over from one call to the next. Requests and options pass through unaltered.
 */
#include "cloud/resourcemanager/v3/internal/projects_auth_decorator.h"

#include "cloud/internal/async_configured_call.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

using internal::AsyncCallWithConfiguredContext;

StatusOr<rm::Project> ProjectsAuth::GetProject(
    grpc::ClientContext &context, Options const &options,
    rm::GetProjectRequest const &request) {
  // Has to run before the child call: gRPC takes metadata and call credentials from the context
  // when the RPC starts, so anything added afterwards would not go out with it.
  auto status = auth_->ConfigureContext(context);
  // The plain Status converts to the error side of the StatusOr, so the caller sees an
  // authentication failure in the same form as a failed RPC.
  if (!status.ok()) return status;
  return child_->GetProject(context, options, request);
}

StatusOr<rm::ListProjectsResponse> ProjectsAuth::ListProjects(
    grpc::ClientContext &context, Options const &options,
    rm::ListProjectsRequest const &request) {
  // A paged listing comes through here once per page request, because each page is an RPC with its
  // own context. Authentication can therefore fail midway through a listing, after earlier pages
  // were delivered.
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->ListProjects(context, options, request);
}

StatusOr<rm::SearchProjectsResponse> ProjectsAuth::SearchProjects(
    grpc::ClientContext &context, Options const &options,
    rm::SearchProjectsRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->SearchProjects(context, options, request);
}

// The request arrives by reference but may be needed after this function has returned, so the
// callback keeps its own copy. It also holds child_ by shared_ptr rather than capturing this,
// which keeps the next stub alive even if this decorator is destroyed first.
future<StatusOr<lro::Operation>> ProjectsAuth::AsyncCreateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::CreateProjectRequest const &request) {
  // The template argument is the value type of the returned future, and it has to match what the
  // callback's child call yields.
  return AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        // The callback is mutable for two reasons: the child takes the queue by non-const
        // reference, and options is moved out of the capture. That makes it single-use, as a
        // second run would pass an empty options pointer.
        return child->AsyncCreateProject(cq, std::move(configured),
                                         std::move(options), request);
      });
}

StatusOr<lro::Operation> ProjectsAuth::CreateProject(
    grpc::ClientContext &context, Options options,
    rm::CreateProjectRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  // options is this function's own copy and is not read again here, so it can be moved into the
  // child.
  return child_->CreateProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsAuth::AsyncUpdateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UpdateProjectRequest const &request) {
  return AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        // Uses the context handed to the callback; the original pointer was already moved away
        // when the call was set up.
        return child->AsyncUpdateProject(cq, std::move(configured),
                                         std::move(options), request);
      });
}

StatusOr<lro::Operation> ProjectsAuth::UpdateProject(
    grpc::ClientContext &context, Options options,
    rm::UpdateProjectRequest const &request) {
  // Works on the context the caller still owns, so the caller can go on using it to inspect the
  // RPC after this returns.
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->UpdateProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsAuth::AsyncMoveProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::MoveProjectRequest const &request) {
  return AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncMoveProject(cq, std::move(configured),
                                       std::move(options), request);
      });
}

StatusOr<lro::Operation> ProjectsAuth::MoveProject(
    grpc::ClientContext &context, Options options,
    rm::MoveProjectRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->MoveProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsAuth::AsyncDeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::DeleteProjectRequest const &request) {
  // Nothing is forwarded in this statement itself; the child call sits in the callback and depends
  // on the context step finishing first.
  return AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncDeleteProject(cq, std::move(configured),
                                         std::move(options), request);
      });
}

StatusOr<lro::Operation> ProjectsAuth::DeleteProject(
    grpc::ClientContext &context, Options options,
    rm::DeleteProjectRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->DeleteProject(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ProjectsAuth::AsyncUndeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UndeleteProjectRequest const &request) {
  return AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncUndeleteProject(cq, std::move(configured),
                                           std::move(options), request);
      });
}

StatusOr<lro::Operation> ProjectsAuth::UndeleteProject(
    grpc::ClientContext &context, Options options,
    rm::UndeleteProjectRequest const &request) {
  // Checked on the start call alone. Later polls of the returned operation are separate RPCs and
  // are authenticated by the operation methods below.
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->UndeleteProject(context, std::move(options), request);
}

StatusOr<iam::Policy> ProjectsAuth::GetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::GetIamPolicyRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->GetIamPolicy(context, options, request);
}

StatusOr<iam::Policy> ProjectsAuth::SetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::SetIamPolicyRequest const &request) {
  // An error here means the policy write never reached the child, so the stored policy is
  // untouched by this call.
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->SetIamPolicy(context, options, request);
}

StatusOr<iam::TestIamPermissionsResponse> ProjectsAuth::TestIamPermissions(
    grpc::ClientContext &context, Options const &options,
    iam::TestIamPermissionsRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->TestIamPermissions(context, options, request);
}

StatusOr<lro::Operation> ProjectsAuth::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  // Each lookup of an operation authenticates afresh; nothing is reused from the call that started
  // the operation.
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->GetOperation(context, options, request);
}

// A poll loop that calls this repeatedly gets a new callback with new copies of the queue handle
// and request each time, so overlapping polls share no mutable state here.
future<StatusOr<lro::Operation>> ProjectsAuth::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::GetOperationRequest const &request) {
  return AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncGetOperation(cq, std::move(configured),
                                        std::move(options), request);
      });
}

future<Status> ProjectsAuth::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::CancelOperationRequest const &request) {
  // Cancelling yields no payload, so the future carries a bare Status instead of a StatusOr. An
  // authentication failure and a failed cancel RPC therefore arrive in the same type.
  return AsyncCallWithConfiguredContext<Status>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncCancelOperation(cq, std::move(configured),
                                           std::move(options), request);
      });
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
