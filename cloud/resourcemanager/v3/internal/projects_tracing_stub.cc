/*
 * Adds one client span to each RPC made through a wrapped ProjectsStub and passes the request on
 * unchanged. The steps keep a fixed order: create the span, make it active, write the trace
 * context into the gRPC ClientContext, call the child, and end the span from the result.
 * Synchronous methods do the last step before they return, while asynchronous ones attach it to
 * the returned future. The calls share one propagator, but the span itself lives only in the
 * locals and the continuation of its own call.
 */
#include "cloud/resourcemanager/v3/internal/projects_tracing_stub.h"

#include "cloud/internal/grpc_opentelemetry.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/opentelemetry_propagator.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

namespace {

// Service name that MakeGrpcSpan gets beside the method name. AsyncCreateProject and CreateProject
// both pass this one with "CreateProject": the Async prefix is left out, so both forms carry the
// same label.
constexpr char kProjects[] = "korvel.cloud.resourcemanager.v3.Projects";
// Used by the asynchronous operation calls, which go to the shared long-running operations service
// and not to the projects service.
constexpr char kOperations[] = "korvel.longrunning.Operations";

// Ends the span of an asynchronous call whose result is a bare status.
future<Status> EndStatusSpanOnFuture(
    future<Status> f, std::shared_ptr<grpc::ClientContext> context,
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span) {
  // The lambda takes over both pointers, so the ClientContext and the span outlive the method that
  // started the call and still exist when the status arrives. Capturing by reference would leave
  // them dangling once this function returns.
  return f.then(
      [context = std::move(context), span = std::move(span)](future<Status> g) {
        // get() uses up the future, so the status is kept in a local for the uses below.
        auto status = g.get();
        // Comes after get(), when the call has finished and gRPC has filled the ClientContext with
        // what the server sent back.
        internal::EndGrpcSpan(*context, *span,
                              internal::HasClientErrorOrigin(status));
        // What is returned here completes the caller's future, so the caller sees a result only
        // after the span work is done.
        return internal::EndSpan(*span, status);
      });
}

}  // namespace

// Builds the propagator once and keeps it, so calls on this stub write their trace context with
// the same propagator.
ProjectsTracingStub::ProjectsTracingStub(std::shared_ptr<ProjectsStub> child)
    : child_(std::move(child)), propagator_(internal::MakePropagator()) {}

StatusOr<rm::Project> ProjectsTracingStub::GetProject(
    grpc::ClientContext &context, Options const &options,
    rm::GetProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "GetProject");
  // Must come before the injection: InjectTraceContext gets no span argument and has to find it as
  // the active one. The scope also covers the child call, so spans started there on this thread
  // are nested under this one.
  internal::ActiveSpanScope scope(span);
  // Has to run before the child call, because gRPC sends client metadata when the call starts and
  // later additions would not reach the server.
  internal::InjectTraceContext(context, *propagator_);
  // The child call is an argument, so it has finished before the body of EndSpanWithResult runs,
  // and the span is ended with the actual outcome, error or not.
  return internal::EndSpanWithResult(
      context, std::move(span), child_->GetProject(context, options, request));
}

// Fetches one response, which may be only one page of the listing. A listing of three pages
// therefore takes at least three calls and as many spans here, while ProjectsTracingConnection
// records one span for the whole range.
StatusOr<rm::ListProjectsResponse> ProjectsTracingStub::ListProjects(
    grpc::ClientContext &context, Options const &options,
    rm::ListProjectsRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "ListProjects");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->ListProjects(context, options, request));
}

StatusOr<rm::SearchProjectsResponse> ProjectsTracingStub::SearchProjects(
    grpc::ClientContext &context, Options const &options,
    rm::SearchProjectsRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "SearchProjects");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->SearchProjects(context, options, request));
}

future<StatusOr<lro::Operation>> ProjectsTracingStub::AsyncCreateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::CreateProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "CreateProject");
  // The scope ends when this method returns, which can be long before the RPC completes. It only
  // makes the span active while the call is being started; the continuation attached below keeps
  // the span for the rest of the call.
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  // Kept as a statement of its own: as an argument beside std::move(context) it could run after
  // the move, since C++ leaves the order of arguments open, and the child would get an empty
  // pointer. context is not moved here because it is needed below, while options has its last use
  // and can be.
  auto f = child_->AsyncCreateProject(cq, context, std::move(options), request);
  // Gives up the local pointers to the context and the span, which the end of the call still needs
  // after this method is gone.
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

// The span measures the request that starts the operation, not the operation itself. If the
// request takes 50 ms and the creation 30 s, the span lasts about 50 ms.
StatusOr<lro::Operation> ProjectsTracingStub::CreateProject(
    grpc::ClientContext &context, Options options,
    rm::CreateProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "CreateProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  // options is this method's own copy with no later use, so it is moved on; the read methods take
  // and pass a const reference instead.
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->CreateProject(context, std::move(options), request));
}

future<StatusOr<lro::Operation>> ProjectsTracingStub::AsyncUpdateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UpdateProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "UpdateProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f = child_->AsyncUpdateProject(cq, context, std::move(options), request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

StatusOr<lro::Operation> ProjectsTracingStub::UpdateProject(
    grpc::ClientContext &context, Options options,
    rm::UpdateProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "UpdateProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->UpdateProject(context, std::move(options), request));
}

// Resolves to the long-running operation, not to the moved project. Following it to its end takes
// further calls, such as AsyncGetOperation, each with its own span.
future<StatusOr<lro::Operation>> ProjectsTracingStub::AsyncMoveProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::MoveProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "MoveProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f = child_->AsyncMoveProject(cq, context, std::move(options), request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

StatusOr<lro::Operation> ProjectsTracingStub::MoveProject(
    grpc::ClientContext &context, Options options,
    rm::MoveProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "MoveProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->MoveProject(context, std::move(options), request));
}

future<StatusOr<lro::Operation>> ProjectsTracingStub::AsyncDeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::DeleteProjectRequest const &request) {
  // Nothing is kept from an earlier call, so a repeated attempt that comes through here again gets
  // a new span.
  auto span = internal::MakeGrpcSpan(kProjects, "DeleteProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f = child_->AsyncDeleteProject(cq, context, std::move(options), request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

StatusOr<lro::Operation> ProjectsTracingStub::DeleteProject(
    grpc::ClientContext &context, Options options,
    rm::DeleteProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "DeleteProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->DeleteProject(context, std::move(options), request));
}

future<StatusOr<lro::Operation>> ProjectsTracingStub::AsyncUndeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UndeleteProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "UndeleteProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f =
      child_->AsyncUndeleteProject(cq, context, std::move(options), request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

StatusOr<lro::Operation> ProjectsTracingStub::UndeleteProject(
    grpc::ClientContext &context, Options options,
    rm::UndeleteProjectRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "UndeleteProject");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->UndeleteProject(context, std::move(options), request));
}

// The caller owns the context and it outlives this call, so a plain reference is enough; the
// asynchronous methods need a shared_ptr because their work goes on after they return.
StatusOr<iam::Policy> ProjectsTracingStub::GetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::GetIamPolicyRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "GetIamPolicy");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->GetIamPolicy(context, options, request));
}

StatusOr<iam::Policy> ProjectsTracingStub::SetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::SetIamPolicyRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "SetIamPolicy");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->SetIamPolicy(context, options, request));
}

StatusOr<iam::TestIamPermissionsResponse>
ProjectsTracingStub::TestIamPermissions(
    grpc::ClientContext &context, Options const &options,
    iam::TestIamPermissionsRequest const &request) {
  auto span = internal::MakeGrpcSpan(kProjects, "TestIamPermissions");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->TestIamPermissions(context, options, request));
}

StatusOr<lro::Operation> ProjectsTracingStub::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  // Labelled with kProjects, while AsyncGetOperation uses kOperations, so the two forms appear
  // under different services in a trace.
  auto span = internal::MakeGrpcSpan(kProjects, "GetOperation");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->GetOperation(context, options, request));
}

// One call is one poll: an operation that is polled four times leaves four spans.
future<StatusOr<lro::Operation>> ProjectsTracingStub::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::GetOperationRequest const &request) {
  auto span = internal::MakeGrpcSpan(kOperations, "GetOperation");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f = child_->AsyncGetOperation(cq, context, std::move(options), request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

// An OK status speaks only of the cancel request. In the long-running operations API the operation
// may still run to its end, so its outcome has to be read from the operation itself.
future<Status> ProjectsTracingStub::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::CancelOperationRequest const &request) {
  auto span = internal::MakeGrpcSpan(kOperations, "CancelOperation");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f =
      child_->AsyncCancelOperation(cq, context, std::move(options), request);
  // The result is a bare Status, so the local helper takes the place of EndSpanOnFuture, which the
  // other asynchronous methods use for their StatusOr results.
  return EndStatusSpanOnFuture(std::move(f), std::move(context),
                               std::move(span));
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
