// One server-streaming gRPC call as the stub layers pass it upwards.
//
// `StreamingReadRpc<Response>` is the interface: `Read` fills the next
// response (and returns nothing) or returns the stream's final status (OK
// at a normal end); `Cancel` asks the call to stop; `GetRequestMetadata`
// gives what the finished call tells about itself. The variants here are
// the call itself (`StreamingReadRpcImpl`), a stream that is only a status
// (`StreamingReadRpcError`, for calls that never started) and the logging
// wrapper (`StreamingReadRpcLogging`).
#ifndef KORVEL_CLOUD_INTERNAL_STREAMING_READ_RPC_H
#define KORVEL_CLOUD_INTERNAL_STREAMING_READ_RPC_H

#include <grpcpp/client_context.h>
#include <grpcpp/support/sync_stream.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/debug_string.h"
#include "cloud/internal/grpc_request_metadata.h"
#include "cloud/internal/log_wrapper.h"
#include "cloud/log.h"
#include "cloud/status.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename Response>
class StreamingReadRpc {
 public:
  virtual ~StreamingReadRpc() = default;
  virtual void Cancel() = 0;
  // Empty when a response was read into `response`; else the final status.
  virtual std::optional<Status> Read(Response* response) = 0;
  virtual RpcMetadata GetRequestMetadata() const = 0;
};

// The gRPC call, owning its context and reader. A stream dropped before its
// end is cancelled and finished; an error other than CANCELLED that nobody
// read is logged at WARNING.
template <typename Response>
class StreamingReadRpcImpl : public StreamingReadRpc<Response> {
 public:
  StreamingReadRpcImpl(
      std::shared_ptr<grpc::ClientContext> context,
      std::unique_ptr<grpc::ClientReaderInterface<Response>> reader)
      : context_(std::move(context)), reader_(std::move(reader)) {}

  ~StreamingReadRpcImpl() override {
    if (finished_ || !reader_) return;
    context_->TryCancel();
    auto status = MakeStatusFromRpcError(reader_->Finish());
    StreamingReadRpcReportUnhandledError(
        status, Response::descriptor()->full_name().c_str());
  }

  StreamingReadRpcImpl(StreamingReadRpcImpl const&) = delete;
  StreamingReadRpcImpl& operator=(StreamingReadRpcImpl const&) = delete;

  void Cancel() override {
    if (context_) context_->TryCancel();
  }

  std::optional<Status> Read(Response* response) override {
    if (finished_) return final_;
    if (reader_->Read(response)) {
      received_metadata_ = true;
      return std::nullopt;
    }
    final_ = MakeStatusFromRpcError(reader_->Finish());
    finished_ = true;
    received_metadata_ = true;
    return final_;
  }

  RpcMetadata GetRequestMetadata() const override {
    if (!context_) return {};
    // The server's metadata can be read only once it has arrived.
    return GetRequestMetadataFromContext(*context_, !received_metadata_);
  }

 private:
  std::shared_ptr<grpc::ClientContext> context_;
  std::unique_ptr<grpc::ClientReaderInterface<Response>> reader_;
  bool finished_ = false;
  bool received_metadata_ = false;
  Status final_;
};

// A stream that never reached the network: every read is the status.
template <typename Response>
class StreamingReadRpcError : public StreamingReadRpc<Response> {
 public:
  explicit StreamingReadRpcError(Status status) : status_(std::move(status)) {}
  void Cancel() override {}
  std::optional<Status> Read(Response*) override { return status_; }
  RpcMetadata GetRequestMetadata() const override { return {}; }

 private:
  Status status_;
};

// Logs, at DEBUG, every cancel, read and metadata request of the inner
// stream, each read's response or status.
template <typename Response>
class StreamingReadRpcLogging : public StreamingReadRpc<Response> {
 public:
  StreamingReadRpcLogging(std::unique_ptr<StreamingReadRpc<Response>> inner,
                          TracingOptions options, std::string request_id)
      : inner_(std::move(inner)),
        options_(std::move(options)),
        request_id_(std::move(request_id)) {}

  void Cancel() override {
    auto const prefix = std::string(__func__) + "(" + request_id_ + ")";
    KV_LOG(DEBUG) << prefix << "() << (void)";
    inner_->Cancel();
    KV_LOG(DEBUG) << prefix << "() >> (void)";
  }

  std::optional<Status> Read(Response* response) override {
    auto const prefix = std::string(__func__) + "(" + request_id_ + ")";
    KV_LOG(DEBUG) << prefix << "() << (void)";
    auto result = inner_->Read(response);
    if (result) {
      KV_LOG(DEBUG) << prefix << "() >> "
                    << FormatStatusWithDetails(*result, options_);
    } else {
      // Row payloads are logged too (cut at the truncation length): this
      // component is switched on only to see the stream's contents.
      KV_LOG(DEBUG) << prefix << "() >> " << DebugString(*response, options_);
    }
    return result;
  }

  RpcMetadata GetRequestMetadata() const override {
    auto metadata = inner_->GetRequestMetadata();
    KV_LOG(DEBUG) << __func__ << "() >> metadata={"
                  << StreamingReadRpcMetadata(metadata) << "}";
    return metadata;
  }

 private:
  std::unique_ptr<StreamingReadRpc<Response>> inner_;
  TracingOptions options_;
  std::string request_id_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_STREAMING_READ_RPC_H
