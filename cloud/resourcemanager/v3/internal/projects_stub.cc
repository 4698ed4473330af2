/*
 * Carries out each Projects call on the generated gRPC stubs and turns the outcome into a
 * `StatusOr` or `Status`. Blocking methods fill a local response and return it only when the RPC
 * succeeded. Asynchronous methods hand the completion queue, the request and the context to
 * `StartAsyncUnaryRpc`, together with a lambda that starts the matching generated call. Project
 * and IAM calls go through `projects_`, operation calls through `operations_`. The options are
 * ignored at this level, so whatever they ask for must already have been applied to the context by
 * an outer layer.
 */
#include "cloud/resourcemanager/v3/internal/projects_stub.h"

#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/async_rpc_details.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

// The pattern of the blocking calls: the generated method blocks until the RPC ends, writes into
// `response` and returns a `grpc::Status`.
StatusOr<rm::Project> DefaultProjectsStub::GetProject(
    grpc::ClientContext &context, Options const &,
    rm::GetProjectRequest const &request) {
  rm::Project response;
  auto status = projects_->GetProject(&context, request, &response);
  // Checked before `response` is used, so a failed call yields only an error and never an empty
  // project that looks like a real one.
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// One request gives one response. There is no loop over pages here, so a caller that wants more
// results must send further requests.
StatusOr<rm::ListProjectsResponse> DefaultProjectsStub::ListProjects(
    grpc::ClientContext &context, Options const &,
    rm::ListProjectsRequest const &request) {
  rm::ListProjectsResponse response;
  auto status = projects_->ListProjects(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// Like `ListProjects`, this returns a single response as the server sent it, even when it holds no
// projects.
StatusOr<rm::SearchProjectsResponse> DefaultProjectsStub::SearchProjects(
    grpc::ClientContext &context, Options const &,
    rm::SearchProjectsRequest const &request) {
  rm::SearchProjectsResponse response;
  auto status = projects_->SearchProjects(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// The pattern of the asynchronous calls. The function returns without waiting for the reply; the
// future later holds the operation or the error. No status is converted here, since
// `StartAsyncUnaryRpc` already delivers a `StatusOr`.
future<StatusOr<lro::Operation>> DefaultProjectsStub::AsyncCreateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, rm::CreateProjectRequest const &request) {
  // The lambda gets a plain pointer and does not share ownership, so this object must still exist
  // when the lambda runs.
  auto *stub = projects_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, rm::CreateProjectRequest const &r,
             grpc::CompletionQueue *q) {
        // Uses the context, request and queue handed to the lambda, not the outer variables:
        // `context` has been moved into `StartAsyncUnaryRpc` and belongs to the call from then on.
        return stub->AsyncCreateProject(c, r, q);
      },
      request, std::move(context));
  return f;
}

// Blocks only until the server has answered with an operation. Success means the request was
// accepted as an operation, which may still be running or may fail later.
StatusOr<lro::Operation> DefaultProjectsStub::CreateProject(
    grpc::ClientContext &context, Options,
    rm::CreateProjectRequest const &request) {
  lro::Operation response;
  auto status = projects_->CreateProject(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// Same path as `AsyncCreateProject`. The lambda names its parameter types in full, which also
// selects the right generated method for this request.
future<StatusOr<lro::Operation>> DefaultProjectsStub::AsyncUpdateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, rm::UpdateProjectRequest const &request) {
  auto *stub = projects_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, rm::UpdateProjectRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncUpdateProject(c, r, q);
      },
      request, std::move(context));
  return f;
}

// A failed RPC is returned as an error; an operation that was started and then failed still comes
// back as an `lro::Operation`.
StatusOr<lro::Operation> DefaultProjectsStub::UpdateProject(
    grpc::ClientContext &context, Options,
    rm::UpdateProjectRequest const &request) {
  lro::Operation response;
  auto status = projects_->UpdateProject(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// The context is a `shared_ptr` because the call goes on after this function has returned, when a
// local context of the caller would be gone.
future<StatusOr<lro::Operation>> DefaultProjectsStub::AsyncMoveProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, rm::MoveProjectRequest const &request) {
  auto *stub = projects_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, rm::MoveProjectRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncMoveProject(c, r, q);
      },
      request, std::move(context));
  return f;
}

// The context is borrowed for the length of the call. gRPC allows a `ClientContext` to serve one
// RPC only, so a repeated attempt needs a new one.
StatusOr<lro::Operation> DefaultProjectsStub::MoveProject(
    grpc::ClientContext &context, Options,
    rm::MoveProjectRequest const &request) {
  lro::Operation response;
  auto status = projects_->MoveProject(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// Starts the deletion without blocking; the future holds the operation that tracks it, not the
// deleted project.
future<StatusOr<lro::Operation>> DefaultProjectsStub::AsyncDeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, rm::DeleteProjectRequest const &request) {
  auto *stub = projects_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, rm::DeleteProjectRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncDeleteProject(c, r, q);
      },
      request, std::move(context));
  return f;
}

StatusOr<lro::Operation> DefaultProjectsStub::DeleteProject(
    grpc::ClientContext &context, Options,
    rm::DeleteProjectRequest const &request) {
  lro::Operation response;
  auto status = projects_->DeleteProject(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// Follows the other operation-starting calls, so an undelete is tracked through its operation in
// the same way as a delete.
future<StatusOr<lro::Operation>> DefaultProjectsStub::AsyncUndeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, rm::UndeleteProjectRequest const &request) {
  auto *stub = projects_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, rm::UndeleteProjectRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncUndeleteProject(c, r, q);
      },
      request, std::move(context));
  return f;
}

StatusOr<lro::Operation> DefaultProjectsStub::UndeleteProject(
    grpc::ClientContext &context, Options,
    rm::UndeleteProjectRequest const &request) {
  lro::Operation response;
  auto status = projects_->UndeleteProject(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// The IAM calls are methods of the Projects service itself and so use `projects_`, although their
// messages come from the IAM package.
StatusOr<iam::Policy> DefaultProjectsStub::GetIamPolicy(
    grpc::ClientContext &context, Options const &,
    iam::GetIamPolicyRequest const &request) {
  iam::Policy response;
  auto status = projects_->GetIamPolicy(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// Returns the policy found in the server's reply, not a copy of the one in the request.
StatusOr<iam::Policy> DefaultProjectsStub::SetIamPolicy(
    grpc::ClientContext &context, Options const &,
    iam::SetIamPolicyRequest const &request) {
  iam::Policy response;
  auto status = projects_->SetIamPolicy(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

StatusOr<iam::TestIamPermissionsResponse>
DefaultProjectsStub::TestIamPermissions(
    grpc::ClientContext &context, Options const &,
    iam::TestIamPermissionsRequest const &request) {
  iam::TestIamPermissionsResponse response;
  auto status = projects_->TestIamPermissions(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// Goes to the operations service. An OK result says that the operation was read; whether the
// operation itself is done or has failed must be looked up in the returned message.
StatusOr<lro::Operation> DefaultProjectsStub::GetOperation(
    grpc::ClientContext &context, Options const &,
    lro::GetOperationRequest const &request) {
  lro::Operation response;
  auto status = operations_->GetOperation(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

// The non-blocking form of `GetOperation`, for following an operation without holding a thread
// between request and reply.
future<StatusOr<lro::Operation>> DefaultProjectsStub::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>, lro::GetOperationRequest const &request) {
  // Operation calls borrow `operations_`, under the same lifetime rule as the project calls that
  // borrow `projects_`.
  auto *stub = operations_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, lro::GetOperationRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncGetOperation(c, r, q);
      },
      request, std::move(context));
  return f;
}

future<Status> DefaultProjectsStub::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const>,
    lro::CancelOperationRequest const &request) {
  auto *stub = operations_.get();
  auto f = internal::StartAsyncUnaryRpc(
      cq,
      [stub](grpc::ClientContext *c, lro::CancelOperationRequest const &r,
             grpc::CompletionQueue *q) {
        return stub->AsyncCancelOperation(c, r, q);
      },
      request, std::move(context));
  // A successful cancel carries only an `Empty` message, so the continuation drops it and keeps
  // the status: OK on success, otherwise the error of the RPC.
  return f.then([](future<StatusOr<google::protobuf::Empty>> g) {
    return g.get().status();
  });
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
