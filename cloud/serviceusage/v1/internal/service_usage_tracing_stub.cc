/*
 * Wraps another stub so that each RPC runs inside an OpenTelemetry client span. Every method
 * follows one sequence: start a span named after the RPC, make it active, write its trace context
 * into the client context, call the same method on the child, then end the span with the outcome.
 * The blocking methods end the span before they return; the Async ones attach that step to the
 * returned future. Results and errors from the child are passed on to the caller. The child and
 * the propagator are the state shared by the calls.
 */
#include "cloud/serviceusage/v1/internal/service_usage_tracing_stub.h"

#include <utility>

#include "cloud/internal/grpc_opentelemetry.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/opentelemetry_propagator.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

namespace {
// Service part of the span name, used by the blocking methods and by the asynchronous enable,
// disable and batch enable.
constexpr char kServiceUsage[] = "korvel.api.serviceusage.v1.ServiceUsage";
// Used by AsyncGetOperation and AsyncCancelOperation, so their spans appear under the long-running
// operations service. The blocking ListOperations and GetOperation report under kServiceUsage
// instead.
constexpr char kOperations[] = "korvel.longrunning.Operations";
}  // namespace

// The child must not be null, because every method dereferences it without a check. The propagator
// is made once here and reused for each call.
ServiceUsageTracingStub::ServiceUsageTracingStub(
    std::shared_ptr<ServiceUsageStub> child)
    : child_(std::move(child)), propagator_(internal::MakePropagator()) {}

// The span has to outlive this method: the RPC is usually still running when the future is
// returned, so the span's ownership moves on with that future.
future<StatusOr<lro::Operation>> ServiceUsageTracingStub::AsyncEnableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::EnableServiceRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "EnableService");
  // Makes the span current on this thread, so spans started further down during the child call
  // become its children. The scope ends when this method returns, even if the RPC is still
  // pending.
  internal::ActiveSpanScope scope(span);
  // Must follow the scope, since no span is passed in and the trace context comes from the active
  // one. It must also precede the child call: gRPC sends client metadata when the call starts, so
  // later additions would not reach the server.
  internal::InjectTraceContext(*context, *propagator_);
  // The context is passed as a copy of the shared pointer because it is needed again below;
  // options has no later use here and can be moved.
  auto f = child_->AsyncEnableService(cq, context, std::move(options), request);
  // Ends the span once the future is satisfied. Handing over the context pointer keeps that object
  // alive until then.
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

// Blocking form. The span covers the whole child call, and the context is borrowed by reference
// because the caller keeps it alive until the return.
StatusOr<lro::Operation> ServiceUsageTracingStub::EnableService(
    grpc::ClientContext &context, Options options,
    su::EnableServiceRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "EnableService");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result = child_->EnableService(context, std::move(options), request);
  // Runs after the child has returned, so the span is ended with the final status and a context
  // whose RPC is over. The StatusOr then goes back to the caller.
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

future<StatusOr<lro::Operation>> ServiceUsageTracingStub::AsyncDisableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::DisableServiceRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "DisableService");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  // As in AsyncEnableService, the context is copied and not moved, since the next statement still
  // needs it.
  auto f =
      child_->AsyncDisableService(cq, context, std::move(options), request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

StatusOr<lro::Operation> ServiceUsageTracingStub::DisableService(
    grpc::ClientContext &context, Options options,
    su::DisableServiceRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "DisableService");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result = child_->DisableService(context, std::move(options), request);
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

// Takes options by const reference, unlike the blocking methods that start an operation, so they
// are passed through without a move.
StatusOr<su::Service> ServiceUsageTracingStub::GetService(
    grpc::ClientContext &context, Options const &options,
    su::GetServiceRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "GetService");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result = child_->GetService(context, options, request);
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

// One span covers one page: this is a single ListServices RPC, and a caller that follows page
// tokens gets a new span for each request.
StatusOr<su::ListServicesResponse> ServiceUsageTracingStub::ListServices(
    grpc::ClientContext &context, Options const &options,
    su::ListServicesRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "ListServices");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result = child_->ListServices(context, options, request);
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

future<StatusOr<lro::Operation>>
ServiceUsageTracingStub::AsyncBatchEnableServices(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::BatchEnableServicesRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "BatchEnableServices");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f = child_->AsyncBatchEnableServices(cq, context, std::move(options),
                                            request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

// The name given to the span matches that of AsyncBatchEnableServices, so the blocking and
// asynchronous forms look alike in a trace.
StatusOr<lro::Operation> ServiceUsageTracingStub::BatchEnableServices(
    grpc::ClientContext &context, Options options,
    su::BatchEnableServicesRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "BatchEnableServices");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result =
      child_->BatchEnableServices(context, std::move(options), request);
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

StatusOr<su::BatchGetServicesResponse>
ServiceUsageTracingStub::BatchGetServices(
    grpc::ClientContext &context, Options const &options,
    su::BatchGetServicesRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "BatchGetServices");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result = child_->BatchGetServices(context, options, request);
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

StatusOr<lro::ListOperationsResponse> ServiceUsageTracingStub::ListOperations(
    grpc::ClientContext &context, Options const &options,
    lro::ListOperationsRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "ListOperations");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result = child_->ListOperations(context, options, request);
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

StatusOr<lro::Operation> ServiceUsageTracingStub::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  auto span = internal::MakeGrpcSpan(kServiceUsage, "GetOperation");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  auto result = child_->GetOperation(context, options, request);
  return internal::EndSpanWithResult(context, std::move(span),
                                     std::move(result));
}

future<StatusOr<lro::Operation>> ServiceUsageTracingStub::AsyncGetOperation(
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

// The outcome is a bare Status, as a cancel request returns no payload. The span describes the
// cancel RPC itself, not the operation being cancelled.
future<Status> ServiceUsageTracingStub::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::CancelOperationRequest const &request) {
  auto span = internal::MakeGrpcSpan(kOperations, "CancelOperation");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  auto f =
      child_->AsyncCancelOperation(cq, context, std::move(options), request);
  return internal::EndSpanOnFuture(std::move(f), std::move(context),
                                   std::move(span));
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
