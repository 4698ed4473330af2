/*
 * Wraps each storage read call in a client span and passes the call on to the child stub. Each
 * method creates its span, makes it active, writes the trace context into the call's metadata and
 * only then calls the child. A unary span ends with the call's result, while a stream's span is
 * handed to the returned stream object.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_tracing_stub.h"

#include "cloud/internal/grpc_opentelemetry.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/opentelemetry_propagator.h"
#include "cloud/internal/streaming_read_rpc_tracing.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

namespace {
// Forms the part of the span name before the slash, as in "TarnwellRead/ReadRows".
constexpr char kTarnwellRead[] = "korvel.cloud.tarnwell.storage.v1.TarnwellRead";
}  // namespace

TarnwellReadTracingStub::TarnwellReadTracingStub(
    std::shared_ptr<TarnwellReadStub> child)
    : child_(std::move(child)), propagator_(internal::MakePropagator()) {}

StatusOr<storage::ReadSession> TarnwellReadTracingStub::CreateReadSession(
    grpc::ClientContext& context, Options const& options,
    storage::CreateReadSessionRequest const& request) {
  auto span = internal::MakeGrpcSpan(kTarnwellRead, "CreateReadSession");
  // The injection below is given no span and relies on the active one, so the scope has to come
  // first.
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  // The child call is an argument, so it has finished before the span is ended with its result.
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->CreateReadSession(context, options, request));
}

std::unique_ptr<ReadRowsStream> TarnwellReadTracingStub::ReadRows(
    std::shared_ptr<grpc::ClientContext> context, Options const& options,
    storage::ReadRowsRequest const& request) {
  auto span = internal::MakeGrpcSpan(kTarnwellRead, "ReadRows");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(*context, *propagator_);
  // `context` is copied here because the tracing stream below needs it too.
  auto stream = child_->ReadRows(context, options, request);
  return std::make_unique<
      internal::StreamingReadRpcTracing<storage::ReadRowsResponse>>(
      std::move(context), std::move(stream), std::move(span));
}

StatusOr<storage::SplitReadStreamResponse>
TarnwellReadTracingStub::SplitReadStream(
    grpc::ClientContext& context, Options const& options,
    storage::SplitReadStreamRequest const& request) {
  auto span = internal::MakeGrpcSpan(kTarnwellRead, "SplitReadStream");
  internal::ActiveSpanScope scope(span);
  internal::InjectTraceContext(context, *propagator_);
  return internal::EndSpanWithResult(
      context, std::move(span),
      child_->SplitReadStream(context, options, request));
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
