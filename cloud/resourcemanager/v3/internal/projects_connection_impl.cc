/*
 * Turns the public Projects operations into stub calls governed by retry, backoff, idempotency and
 * polling policies. Each operation first takes a snapshot of its options through CallOptions and
 * clones the policies it needs from that snapshot. Plain calls then go through Unary, listings
 * through PagedProjects, and the operation-starting methods through StartAndAwait, StartOnly or
 * Await, driven by a constant that describes the method. Calls capture or receive their own
 * shared_ptr to the stub, so work in progress does not depend on the connection's member. The
 * factory at the end builds the connection and adds a tracing wrapper when the options ask for it.
 */
#include "cloud/resourcemanager/v3/internal/projects_connection_impl.h"

#include <utility>
#include <vector>

#include "cloud/internal/grpc_connection_helpers.h"
#include "cloud/internal/long_running_stub_calls.h"
#include "cloud/internal/grpc_retry_loop.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/resourcemanager/v3/internal/projects_tracing_connection.h"
#include "cloud/resourcemanager/v3/projects_options.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

using ::korvel::cloud::resourcemanager_v3::ProjectsBackoffPolicyOption;
using ::korvel::cloud::resourcemanager_v3::
    ProjectsConnectionIdempotencyPolicyOption;
using ::korvel::cloud::resourcemanager_v3::ProjectsRetryPolicyOption;

namespace {

// Returns a clone because a retry policy carries state, such as failures counted or time used up.
// Running on the shared instance would let one call spend another's budget. The option must hold a
// non-null policy, which CallOptions is there to provide.
std::unique_ptr<RetryPolicy> RetryFrom(Options const& options) {
  return options.get<ProjectsRetryPolicyOption>()->clone();
}
// Cloned for the same reason: a backoff policy may advance its delay with each failure, and a new
// call has to start from the initial delay.
std::unique_ptr<internal::BackoffPolicy> BackoffFrom(Options const& options) {
  return options.get<ProjectsBackoffPolicyOption>()->clone();
}
// The caller owns the clone. Where it is used as a temporary, it lives to the end of the full
// expression, which is long enough because the answer it gives is a plain Idempotency value.
auto IdempotencyFrom(Options const& options) {
  return options.get<ProjectsConnectionIdempotencyPolicyOption>()->clone();
}

// Runs one unary stub call under the call's policies.
template <typename Request, typename Call>
auto Unary(Options const& options, Idempotency idempotency, Call call,
           Request const& request, char const* location) {
  // The loop runs on the calling thread and finishes before this returns, so options and request
  // can go by reference.
  return internal::GrpcRetryLoop(RetryFrom(options), BackoffFrom(options),
                                 idempotency, std::move(call), options,
                                 request, location);
}

// A range over a paged call; each page gets fresh policy clones.
template <typename Request, typename Response, typename Call>
StreamRange<rm::Project> PagedProjects(std::shared_ptr<Options const> options,
                                       Request request,
                                       Idempotency idempotency, Call call,
                                       char const* location) {
  // Both clones are made before the call below. The order in which arguments are evaluated is
  // unspecified, so cloning inside the argument list could read options after it had been moved
  // from.
  auto retry = RetryFrom(*options);
  auto backoff = BackoffFrom(*options);
  return internal::MakeGrpcPagedRange<rm::Project, Request, Response>(
      std::move(options), std::move(request), std::move(retry),
      std::move(backoff), idempotency, std::move(call),
      [](Response response) {
        // response is the lambda's own copy, so the projects can be moved out of it instead of
        // being copied one by one.
        return internal::MoveOut(*response.mutable_projects());
      },
      location);
}

}  // namespace

namespace {
using ::korvel::cloud::resourcemanager_v3::ProjectsConnectionIdempotencyPolicy;
using ::korvel::cloud::resourcemanager_v3::ProjectsPollingPolicyOption;

// Only the forms that wait for an operation use this; starting one without waiting needs no
// polling policy.
std::unique_ptr<PollingPolicy> PollingFrom(Options const& options) {
  return options.get<ProjectsPollingPolicyOption>()->clone();
}

// Fixes the stub and idempotency types and leaves the request type open. The helpers below deduce
// Request from the table entry as well as from the request argument, so pairing kCreateProject
// with a MoveProjectRequest does not compile.
template <typename Request>
using ProjectsMethod =
    internal::LongRunningMethod<ProjectsStub,
                                ProjectsConnectionIdempotencyPolicy, Request>;

// Each entry gives the method's name, the metadata type its operations carry, the asynchronous and
// blocking stub calls, and the idempotency question to ask. The stub methods are virtual, so a
// pointer taken from ProjectsStub still reaches the override of whichever decorator is outermost.
// The two strings share a type, so swapping them would compile; keep their order.
ProjectsMethod<rm::CreateProjectRequest> const kCreateProject{
    "CreateProject", "korvel.cloud.resourcemanager.v3.CreateProjectMetadata",
    &ProjectsStub::AsyncCreateProject, &ProjectsStub::CreateProject,
    &ProjectsConnectionIdempotencyPolicy::CreateProject};
ProjectsMethod<rm::UpdateProjectRequest> const kUpdateProject{
    "UpdateProject", "korvel.cloud.resourcemanager.v3.UpdateProjectMetadata",
    &ProjectsStub::AsyncUpdateProject, &ProjectsStub::UpdateProject,
    &ProjectsConnectionIdempotencyPolicy::UpdateProject};
ProjectsMethod<rm::MoveProjectRequest> const kMoveProject{
    "MoveProject", "korvel.cloud.resourcemanager.v3.MoveProjectMetadata",
    &ProjectsStub::AsyncMoveProject, &ProjectsStub::MoveProject,
    &ProjectsConnectionIdempotencyPolicy::MoveProject};
// Delete has its own metadata type, yet waiting on it still yields a Project, as with the other
// entries.
ProjectsMethod<rm::DeleteProjectRequest> const kDeleteProject{
    "DeleteProject", "korvel.cloud.resourcemanager.v3.DeleteProjectMetadata",
    &ProjectsStub::AsyncDeleteProject, &ProjectsStub::DeleteProject,
    &ProjectsConnectionIdempotencyPolicy::DeleteProject};
ProjectsMethod<rm::UndeleteProjectRequest> const kUndeleteProject{
    "UndeleteProject",
    "korvel.cloud.resourcemanager.v3.UndeleteProjectMetadata",
    &ProjectsStub::AsyncUndeleteProject, &ProjectsStub::UndeleteProject,
    &ProjectsConnectionIdempotencyPolicy::UndeleteProject};

// The three forms with the policies of the call's options.
template <typename Request>
future<StatusOr<rm::Project>> StartAndAwait(
    ProjectsMethod<Request> const& m, std::shared_ptr<ProjectsStub> stub,
    CompletionQueue cq, std::shared_ptr<Options const> options,
    Request const& request) {
  // All four clones are taken while options is still valid, because the call below moves it away.
  // The idempotency clone is passed by reference and stays owned by this function, whereas the
  // other three are handed over.
  auto idempotency = IdempotencyFrom(*options);
  auto retry = RetryFrom(*options);
  auto backoff = BackoffFrom(*options);
  auto polling = PollingFrom(*options);
  return internal::StartAndAwaitMethod<rm::Project>(
      m, std::move(stub), std::move(cq), std::move(options), request,
      *idempotency, std::move(retry), std::move(backoff), std::move(polling));
}

// Takes options by reference and no completion queue, since the whole start call happens on the
// calling thread.
template <typename Request>
StatusOr<lro::Operation> StartOnly(ProjectsMethod<Request> const& m,
                                   std::shared_ptr<ProjectsStub> stub,
                                   Options const& options,
                                   Request const& request) {
  // The clones can be made inside the argument list here because options is only read, never
  // moved.
  return internal::StartOnlyMethod(m, std::move(stub), options, request,
                                   *IdempotencyFrom(options),
                                   RetryFrom(options), BackoffFrom(options));
}

// No start call is sent, so retry, backoff and idempotency play no part in the arguments. Request
// appears only in the table entry: the compiler cannot tell which method an operation came from,
// and the metadata name in the entry has to settle that at run time.
template <typename Request>
future<StatusOr<rm::Project>> Await(ProjectsMethod<Request> const& m,
                                    std::shared_ptr<ProjectsStub> stub,
                                    CompletionQueue cq,
                                    std::shared_ptr<Options const> options,
                                    lro::Operation const& operation) {
  // Cloned first, since options is moved in the next statement.
  auto polling = PollingFrom(*options);
  return internal::AwaitMethod<rm::Project>(m, std::move(stub), std::move(cq),
                                            std::move(options), operation,
                                            std::move(polling));
}

}  // namespace

// background may be null as long as no method that needs its completion queue is called. The
// qualified ProjectsConnection::options() selects the base version; an unqualified call would
// reach the override and copy options_ before it was constructed.
ProjectsConnectionImpl::ProjectsConnectionImpl(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<ProjectsStub> stub, Options options)
    : background_(std::move(background)),
      stub_(std::move(stub)),
      options_(internal::MergeOptions(
          std::move(options), ProjectsConnection::options())) {}

// Drops only this connection's reference. Pending operations and ranges hold their own, so the
// stub itself may live on after this.
ProjectsConnectionImpl::~ProjectsConnectionImpl() {
  // The stub goes first; the background threads are joined after it.
  stub_.reset();
}

// Must be called on the caller's thread, at the start of an operation, because current options
// belong to a thread. The list has to name each policy option that a helper above clones: those
// helpers dereference the pointer without a check, so a policy missing from the list could be null
// there.
std::shared_ptr<Options const> ProjectsConnectionImpl::CallOptions() const {
  return internal::CallOptionsOver<
      ProjectsRetryPolicyOption, ProjectsBackoffPolicyOption,
      ProjectsConnectionIdempotencyPolicyOption,
      resourcemanager_v3::ProjectsPollingPolicyOption>(options_);
}

StatusOr<rm::Project> ProjectsConnectionImpl::GetProject(
    rm::GetProjectRequest const& request) {
  // Holding the snapshot in a local keeps the options alive for the whole retry loop, and makes
  // the idempotency answer and the policies come from the same set.
  auto current = CallOptions();
  auto stub = stub_;
  // request is passed separately from the lambda, which receives it again as r on each attempt.
  // The string at the end labels the call's errors.
  return Unary(
      *current, IdempotencyFrom(*current)->GetProject(request),
      [stub](grpc::ClientContext& context, Options const& options,
             rm::GetProjectRequest const& r) {
        return stub->GetProject(context, options, r);
      },
      request, "GetProject");
}

StreamRange<rm::Project> ProjectsConnectionImpl::ListProjects(
    rm::ListProjectsRequest request) {
  auto current = CallOptions();
  // Asked before request is moved into the range below. The answer is taken once and covers all
  // pages of the listing.
  auto idempotency = IdempotencyFrom(*current)->ListProjects(request);
  // The range may be walked after this method has returned, so the lambda needs a stub reference
  // of its own.
  auto stub = stub_;
  // Request and Response are spelled out because Response appears in no parameter and cannot be
  // deduced.
  return PagedProjects<rm::ListProjectsRequest, rm::ListProjectsResponse>(
      current, std::move(request), idempotency,
      [stub](grpc::ClientContext& context, Options const& options,
             rm::ListProjectsRequest const& r) {
        return stub->ListProjects(context, options, r);
      },
      "ListProjects");
}

StreamRange<rm::Project> ProjectsConnectionImpl::SearchProjects(
    rm::SearchProjectsRequest request) {
  auto current = CallOptions();
  // As in ListProjects, the question must be put while request still has its contents.
  auto idempotency = IdempotencyFrom(*current)->SearchProjects(request);
  auto stub = stub_;
  return PagedProjects<rm::SearchProjectsRequest, rm::SearchProjectsResponse>(
      current, std::move(request), idempotency,
      [stub](grpc::ClientContext& context, Options const& options,
             rm::SearchProjectsRequest const& r) {
        return stub->SearchProjects(context, options, r);
      },
      "SearchProjects");
}

// Three overloads share this name: an operation alone is waited for, a request alone is started
// and waited for, and a request behind StartOnlyTag is only started. Passing a bare {} is
// ambiguous between the first and the last.
future<StatusOr<rm::Project>> ProjectsConnectionImpl::CreateProject(
    lro::Operation const& operation) {
  // Reads the completion queue from background_, which must not be null for this form.
  return Await(kCreateProject, stub_, background_->cq(), CallOptions(), operation);
}

StatusOr<lro::Operation> ProjectsConnectionImpl::CreateProject(
    StartOnlyTag, rm::CreateProjectRequest const& request) {
  // *CallOptions() dereferences a temporary shared_ptr. It survives until the full expression
  // ends, and StartOnly has finished by then.
  return StartOnly(kCreateProject, stub_, *CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::CreateProject(
    rm::CreateProjectRequest const& request) {
  // CallOptions runs here, on the caller's thread, before any work moves to the queue. Options
  // installed or removed later do not affect this operation.
  return StartAndAwait(kCreateProject, stub_, background_->cq(), CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::UpdateProject(
    lro::Operation const& operation) {
  return Await(kUpdateProject, stub_, background_->cq(), CallOptions(), operation);
}

StatusOr<lro::Operation> ProjectsConnectionImpl::UpdateProject(
    StartOnlyTag, rm::UpdateProjectRequest const& request) {
  return StartOnly(kUpdateProject, stub_, *CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::UpdateProject(
    rm::UpdateProjectRequest const& request) {
  return StartAndAwait(kUpdateProject, stub_, background_->cq(), CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::MoveProject(
    lro::Operation const& operation) {
  // The table entry must belong to the method that produced the operation; an operation from
  // another method does not match kMoveProject's metadata type.
  return Await(kMoveProject, stub_, background_->cq(), CallOptions(), operation);
}

StatusOr<lro::Operation> ProjectsConnectionImpl::MoveProject(
    StartOnlyTag, rm::MoveProjectRequest const& request) {
  return StartOnly(kMoveProject, stub_, *CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::MoveProject(
    rm::MoveProjectRequest const& request) {
  return StartAndAwait(kMoveProject, stub_, background_->cq(), CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::DeleteProject(
    lro::Operation const& operation) {
  return Await(kDeleteProject, stub_, background_->cq(), CallOptions(), operation);
}

StatusOr<lro::Operation> ProjectsConnectionImpl::DeleteProject(
    StartOnlyTag, rm::DeleteProjectRequest const& request) {
  // background_ is not touched, so this form works on a connection built without background
  // threads.
  return StartOnly(kDeleteProject, stub_, *CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::DeleteProject(
    rm::DeleteProjectRequest const& request) {
  return StartAndAwait(kDeleteProject, stub_, background_->cq(), CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::UndeleteProject(
    lro::Operation const& operation) {
  return Await(kUndeleteProject, stub_, background_->cq(), CallOptions(), operation);
}

StatusOr<lro::Operation> ProjectsConnectionImpl::UndeleteProject(
    StartOnlyTag, rm::UndeleteProjectRequest const& request) {
  return StartOnly(kUndeleteProject, stub_, *CallOptions(), request);
}

future<StatusOr<rm::Project>> ProjectsConnectionImpl::UndeleteProject(
    rm::UndeleteProjectRequest const& request) {
  // The future can complete after this returns, so stub_ is passed as a copy that the operation
  // keeps.
  return StartAndAwait(kUndeleteProject, stub_, background_->cq(), CallOptions(), request);
}

StatusOr<iam::Policy> ProjectsConnectionImpl::GetIamPolicy(
    iam::GetIamPolicyRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->GetIamPolicy(request),
      [stub](grpc::ClientContext& context, Options const& options,
             iam::GetIamPolicyRequest const& r) {
        return stub->GetIamPolicy(context, options, r);
      },
      request, "GetIamPolicy");
}

// Whether a failed write may be retried depends on the request, not just on the method. With the
// default idempotency policy, a policy that carries an etag is retried and one without is sent
// once.
StatusOr<iam::Policy> ProjectsConnectionImpl::SetIamPolicy(
    iam::SetIamPolicyRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->SetIamPolicy(request),
      [stub](grpc::ClientContext& context, Options const& options,
             iam::SetIamPolicyRequest const& r) {
        return stub->SetIamPolicy(context, options, r);
      },
      request, "SetIamPolicy");
}

StatusOr<iam::TestIamPermissionsResponse>
ProjectsConnectionImpl::TestIamPermissions(
    iam::TestIamPermissionsRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->TestIamPermissions(request),
      [stub](grpc::ClientContext& context, Options const& options,
             iam::TestIamPermissionsRequest const& r) {
        return stub->TestIamPermissions(context, options, r);
      },
      request, "TestIamPermissions");
}

// Looks the operation up once and returns its present state, finished or not. Retries here cover
// failed lookups, not operations that are still running.
StatusOr<lro::Operation> ProjectsConnectionImpl::GetOperation(
    lro::GetOperationRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->GetOperation(request),
      [stub](grpc::ClientContext& context, Options const& options,
             lro::GetOperationRequest const& r) {
        return stub->GetOperation(context, options, r);
      },
      request, "GetOperation");
}

std::shared_ptr<resourcemanager_v3::ProjectsConnection>
MakeProjectsConnectionFromParts(std::unique_ptr<BackgroundThreads> background,
                                std::shared_ptr<ProjectsStub> stub,
                                Options options) {
  // Built first so that the tracing decision below uses the merged options rather than the raw
  // argument.
  auto impl = std::make_shared<ProjectsConnectionImpl>(
      std::move(background), std::move(stub), std::move(options));
  if (!internal::TracingEnabled(impl->options())) return impl;
  // The wrapper takes over the only reference to impl, so callers reach the connection solely
  // through its spans.
  return std::make_shared<ProjectsTracingConnection>(std::move(impl));
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
