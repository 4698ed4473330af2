// The tracing wrapper of a server-streaming call: the call's client span
// gets a "message" event per response read and a "kv-cpp.cancel" event on
// cancel, and ends with the stream's final status (or OK when the stream is
// dropped before its end).
#ifndef KORVEL_CLOUD_INTERNAL_STREAMING_READ_RPC_TRACING_H
#define KORVEL_CLOUD_INTERNAL_STREAMING_READ_RPC_TRACING_H

#include <grpcpp/client_context.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "cloud/internal/grpc_opentelemetry.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/streaming_read_rpc.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/span.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename Response>
class StreamingReadRpcTracing : public StreamingReadRpc<Response> {
 public:
  StreamingReadRpcTracing(
      std::shared_ptr<grpc::ClientContext> context,
      std::unique_ptr<StreamingReadRpc<Response>> inner,
      opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span)
      : context_(std::move(context)),
        inner_(std::move(inner)),
        span_(std::move(span)) {}

  ~StreamingReadRpcTracing() override {
    // The inner stream finishes its call first, so that what the call tells
    // about itself has arrived when the span ends.
    inner_.reset();
    End(Status());
  }

  StreamingReadRpcTracing(StreamingReadRpcTracing const&) = delete;
  StreamingReadRpcTracing& operator=(StreamingReadRpcTracing const&) = delete;

  void Cancel() override {
    span_->AddEvent("kv-cpp.cancel");
    inner_->Cancel();
  }

  std::optional<Status> Read(Response* response) override {
    auto result = inner_->Read(response);
    if (!result) {
      ++read_count_;
      span_->AddEvent("message", {{"message.type", "RECEIVED"},
                                  {"message.id", read_count_}});
      return result;
    }
    return End(*std::move(result));
  }

  RpcMetadata GetRequestMetadata() const override {
    return inner_->GetRequestMetadata();
  }

 private:
  Status End(Status status) {
    if (ended_) return status;
    ended_ = true;
    if (context_) EndGrpcSpan(*context_, *span_, HasClientErrorOrigin(status));
    return EndSpan(*span_, status);
  }

  std::shared_ptr<grpc::ClientContext> context_;
  std::unique_ptr<StreamingReadRpc<Response>> inner_;
  opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span_;
  std::int64_t read_count_ = 0;
  bool ended_ = false;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_STREAMING_READ_RPC_TRACING_H
