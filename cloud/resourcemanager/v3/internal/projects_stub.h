// The stub interface of the Projects service (with the operations service
// for long-running operations), and the default stub that makes the gRPC
// calls over one channel. Decorators in the files beside it add
// authentication, request metadata, logging and tracing.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_STUB_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_STUB_H

#include <grpcpp/grpcpp.h>

#include <memory>

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "korvel/cloud/resourcemanager/v3/projects.grpc.pb.h"
#include "korvel/iam/v1/iam_policy.pb.h"
#include "korvel/longrunning/operations.grpc.pb.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

// The interface shared by the default stub and the decorators around it, so that layers can be
// stacked in front of each other and the caller sees one type. Blocking methods borrow the
// caller's context; asynchronous ones share ownership of context and options, as both may be
// needed after the method has returned. A new method has to be added to the default stub and to
// each decorator, because all of them are pure virtual.
class ProjectsStub {
 public:
  // Virtual so that a stub can be deleted through a `ProjectsStub` pointer, whichever layer it
  // really is.
  virtual ~ProjectsStub() = default;

  // The options are those of this call. Decorators may act on them, for example to add headers,
  // before passing the call inward.
  virtual StatusOr<rm::Project> GetProject(
      grpc::ClientContext &context, Options const &options,
      rm::GetProjectRequest const &request) = 0;

  // The result is a single response message, not the full list of projects.
  virtual StatusOr<rm::ListProjectsResponse> ListProjects(
      grpc::ClientContext &context, Options const &options,
      rm::ListProjectsRequest const &request) = 0;

  virtual StatusOr<rm::SearchProjectsResponse> SearchProjects(
      grpc::ClientContext &context, Options const &options,
      rm::SearchProjectsRequest const &request) = 0;

  // The future is satisfied when the server has answered with an operation, which can be well
  // before the project exists. The operation's name is what `AsyncGetOperation` and
  // `AsyncCancelOperation` take in their requests.
  virtual future<StatusOr<lro::Operation>> AsyncCreateProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::CreateProjectRequest const &request) = 0;

  // Blocking counterpart of `AsyncCreateProject`. The methods that start an operation take
  // `Options` by value here, unlike the read calls; an override must repeat that exact signature.
  virtual StatusOr<lro::Operation> CreateProject(
      grpc::ClientContext &context, Options options,
      rm::CreateProjectRequest const &request) = 0;

  // The project's name sits inside the nested `project` message of this request, not in a
  // top-level `name` field, and the routing header is keyed `project.name` accordingly.
  virtual future<StatusOr<lro::Operation>> AsyncUpdateProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::UpdateProjectRequest const &request) = 0;

  virtual StatusOr<lro::Operation> UpdateProject(
      grpc::ClientContext &context, Options options,
      rm::UpdateProjectRequest const &request) = 0;

  // The queue is passed by reference and has to be served by some thread, or the future is never
  // satisfied.
  virtual future<StatusOr<lro::Operation>> AsyncMoveProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::MoveProjectRequest const &request) = 0;

  virtual StatusOr<lro::Operation> MoveProject(
      grpc::ClientContext &context, Options options,
      rm::MoveProjectRequest const &request) = 0;

  virtual future<StatusOr<lro::Operation>> AsyncDeleteProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::DeleteProjectRequest const &request) = 0;

  // An OK result holds the operation that carries out the deletion, so it is no proof that the
  // project is gone already.
  virtual StatusOr<lro::Operation> DeleteProject(
      grpc::ClientContext &context, Options options,
      rm::DeleteProjectRequest const &request) = 0;

  virtual future<StatusOr<lro::Operation>> AsyncUndeleteProject(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      rm::UndeleteProjectRequest const &request) = 0;

  virtual StatusOr<lro::Operation> UndeleteProject(
      grpc::ClientContext &context, Options options,
      rm::UndeleteProjectRequest const &request) = 0;

  virtual StatusOr<iam::Policy> GetIamPolicy(
      grpc::ClientContext &context, Options const &options,
      iam::GetIamPolicyRequest const &request) = 0;

  // Both IAM policy calls return an `iam::Policy`; here it is the one the server sends back after
  // the update.
  virtual StatusOr<iam::Policy> SetIamPolicy(
      grpc::ClientContext &context, Options const &options,
      iam::SetIamPolicyRequest const &request) = 0;

  // An OK status means only that the question was answered. Which permissions are held has to be
  // read from the response.
  virtual StatusOr<iam::TestIamPermissionsResponse> TestIamPermissions(
      grpc::ClientContext &context, Options const &options,
      iam::TestIamPermissionsRequest const &request) = 0;

  // The status describes the lookup and the message describes the operation, so a failed operation
  // can come back under an OK status.
  virtual StatusOr<lro::Operation> GetOperation(
      grpc::ClientContext &context, Options const &options,
      lro::GetOperationRequest const &request) = 0;

  virtual future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) = 0;

  // Gives a plain `Status`, as the server's reply has no content. OK means that the request to
  // cancel was accepted, not that the operation has stopped.
  virtual future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) = 0;
};

// Calls the generated stubs; a failed call becomes a `Status`.
class DefaultProjectsStub : public ProjectsStub {
 public:
  // Takes sole ownership of both stubs. Neither may be null, since the calls go straight through
  // them. The `StubInterface` types also let a mock stand in for a real connection.
  DefaultProjectsStub(
      std::unique_ptr<rm::Projects::StubInterface> projects,
      std::unique_ptr<lro::Operations::StubInterface> operations)
      : projects_(std::move(projects)), operations_(std::move(operations)) {}

  // The overrides leave the options unused, so a call made directly on this class carries just
  // what its context already holds.
  StatusOr<rm::Project> GetProject(
      grpc::ClientContext &context, Options const &options,
      rm::GetProjectRequest const &request) override;

  StatusOr<rm::ListProjectsResponse> ListProjects(
      grpc::ClientContext &context, Options const &options,
      rm::ListProjectsRequest const &request) override;

  StatusOr<rm::SearchProjectsResponse> SearchProjects(
      grpc::ClientContext &context, Options const &options,
      rm::SearchProjectsRequest const &request) override;

  // Returns while the RPC may still be running, so the stub must be kept alive until the future is
  // ready.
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

  // The operation methods use the second stub and so reach the service named `Operations` rather
  // than `Projects`.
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
  // Owned here and lent as a plain pointer to the lambdas of the asynchronous project calls.
  std::unique_ptr<rm::Projects::StubInterface> projects_;
  // Serves `GetOperation`, `AsyncGetOperation` and `AsyncCancelOperation`. The factory makes it
  // over the same channel as `projects_`, so operations are looked up with the same endpoint and
  // credentials that started them.
  std::unique_ptr<lro::Operations::StubInterface> operations_;
};

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_STUB_H
