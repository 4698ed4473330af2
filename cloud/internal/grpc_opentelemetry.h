// The gRPC side of tracing: the carrier that writes trace-context headers
// into a client context, the client span of one RPC, and the ending of that
// span with what the finished call tells about itself (peer, compression,
// response metadata).
//
// A traced synchronous RPC calls `MakeGrpcSpan`, makes the span active,
// `InjectTraceContext`, performs the call, `EndGrpcSpan` and `EndSpan`. An
// asynchronous RPC replaces the last two with `EndSpanOnFuture`.
#ifndef KORVEL_CLOUD_INTERNAL_GRPC_OPENTELEMETRY_H
#define KORVEL_CLOUD_INTERNAL_GRPC_OPENTELEMETRY_H

#include "cloud/future.h"
#include "cloud/internal/grpc_request_metadata.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/opentelemetry_context.h"
#include "cloud/status_or.h"
#include "opentelemetry/context/propagation/text_map_propagator.h"
#include "opentelemetry/context/runtime_context.h"

#include <grpcpp/client_context.h>

#include <memory>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {

// Writes the propagator's headers into a client context's request metadata.
class GrpcClientCarrier
    : public opentelemetry::context::propagation::TextMapCarrier {
 public:
  explicit GrpcClientCarrier(grpc::ClientContext& context)
      : context_(context) {}

  // Client calls only write headers; reading one is a programming error,
  // logged at FATAL (which does not end the process).
  opentelemetry::nostd::string_view Get(
      opentelemetry::nostd::string_view key) const noexcept override;
  void Set(opentelemetry::nostd::string_view key,
           opentelemetry::nostd::string_view value) noexcept override;
  bool Keys(opentelemetry::nostd::function_ref<bool(
                opentelemetry::nostd::string_view)>) const noexcept override {
    return true;
  }

 private:
  grpc::ClientContext& context_;
};

// A client span named "<service>/<method>" with the rpc.* attributes.
opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> MakeGrpcSpan(
    opentelemetry::nostd::string_view service,
    opentelemetry::nostd::string_view method);

// Injects the calling thread's current trace context into the call.
void InjectTraceContext(
    grpc::ClientContext& context,
    opentelemetry::context::propagation::TextMapPropagator& propagator);

// Adds the finished call's peer, compression and (unless the call failed
// inside the client) response metadata to `span`. Does not end the span.
void EndGrpcSpan(grpc::ClientContext const& context,
                 opentelemetry::trace::Span& span,
                 bool is_client_origin = false);

// Ends the span of a finished synchronous RPC with the call's attributes
// and the result's status; the result passes on unchanged.
template <typename T>
StatusOr<T> EndSpanWithResult(
    grpc::ClientContext const& context,
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span,
    StatusOr<T> result) {
  EndGrpcSpan(context, *span, false);
  return EndSpan(*span, std::move(result));
}

// Ends the span of an asynchronous RPC when its result arrives; the context
// and span stay alive until then. The result passes on unchanged.
template <typename T>
future<StatusOr<T>> EndSpanOnFuture(
    future<StatusOr<T>> fut, std::shared_ptr<grpc::ClientContext> context,
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span) {
  auto saved = opentelemetry::context::RuntimeContext::GetCurrent();
  return fut.then([context = std::move(context), span = std::move(span),
                   saved = std::move(saved)](future<StatusOr<T>> f) {
    auto result = f.get();
    EndGrpcSpan(*context, *span, HasClientErrorOrigin(result.status()));
    DetachOTelContext(saved);
    return EndSpan(*span, std::move(result));
  });
}

// The same for an asynchronous RPC whose result is a bare status.
inline future<Status> EndSpanOnFuture(
    future<Status> fut, std::shared_ptr<grpc::ClientContext> context,
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span) {
  auto saved = opentelemetry::context::RuntimeContext::GetCurrent();
  return fut.then([context = std::move(context), span = std::move(span),
                   saved = std::move(saved)](future<Status> f) {
    auto status = f.get();
    EndGrpcSpan(*context, *span, HasClientErrorOrigin(status));
    DetachOTelContext(saved);
    return EndSpan(*span, status);
  });
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_GRPC_OPENTELEMETRY_H
