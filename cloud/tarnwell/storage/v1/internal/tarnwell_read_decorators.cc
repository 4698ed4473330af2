/*
 * Three stub decorators that each do their work and then pass the call to a child stub, so they
 * can be stacked. Authentication and metadata act on the client context before forwarding, and
 * either can end the call early with an error. Logging leaves the context alone and records what
 * goes in and comes out. The unary methods report an early error as a status, while ReadRows has
 * to return a stream and therefore wraps the error in a ReadRowsError.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_decorators.h"

#include "cloud/internal/api_client_header.h"
#include "cloud/internal/debug_string.h"
#include "cloud/internal/grpc_request_metadata.h"
#include "cloud/internal/log_wrapper.h"
#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

namespace {
using ReadRowsError = internal::StreamingReadRpcError<storage::ReadRowsResponse>;
}  // namespace

StatusOr<storage::ReadSession> TarnwellReadAuth::CreateReadSession(
    grpc::ClientContext& context, Options const& options,
    storage::CreateReadSessionRequest const& request) {
  // The context has to be configured before the child is called, since the child may start the RPC
  // with it.
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->CreateReadSession(context, options, request);
}

std::unique_ptr<ReadRowsStream> TarnwellReadAuth::ReadRows(
    std::shared_ptr<grpc::ClientContext> context, Options const& options,
    storage::ReadRowsRequest const& request) {
  auto status = auth_->ConfigureContext(*context);
  // The caller gets a non-null stream here and finds the failure in the stream's status, so it
  // needs no separate path for errors at opening.
  if (!status.ok()) return std::make_unique<ReadRowsError>(std::move(status));
  return child_->ReadRows(std::move(context), options, request);
}

StatusOr<storage::SplitReadStreamResponse> TarnwellReadAuth::SplitReadStream(
    grpc::ClientContext& context, Options const& options,
    storage::SplitReadStreamRequest const& request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->SplitReadStream(context, options, request);
}

// An empty header argument selects the generated one. The test for emptiness is evaluated before
// the move, so the order within the conditional is well defined.
TarnwellReadMetadata::TarnwellReadMetadata(
    std::shared_ptr<TarnwellReadStub> child,
    std::multimap<std::string, std::string> fixed_metadata,
    std::string api_client_header)
    : child_(std::move(child)),
      fixed_metadata_(std::move(fixed_metadata)),
      api_client_header_(api_client_header.empty()
                             ? internal::GeneratedLibClientHeader()
                             : std::move(api_client_header)) {}

StatusOr<storage::ReadSession> TarnwellReadMetadata::CreateReadSession(
    grpc::ClientContext& context, Options const& options,
    storage::CreateReadSessionRequest const& request) {
  // The routing parameter names the request field it was taken from. The value is URL-encoded so
  // that characters such as '&' or '=' inside it cannot be mistaken for separators between
  // parameters.
  auto status = SetMetadata(
      context, options,
      "read_session.table=" + internal::UrlEncode(request.read_session().table()));
  if (!status.ok()) return status;
  return child_->CreateReadSession(context, options, request);
}

std::unique_ptr<ReadRowsStream> TarnwellReadMetadata::ReadRows(
    std::shared_ptr<grpc::ClientContext> context, Options const& options,
    storage::ReadRowsRequest const& request) {
  // Routing for a row stream follows the stream name alone; the offset plays no part, so a resumed
  // read carries the same routing parameter as the first.
  auto status =
      SetMetadata(*context, options,
                  "read_stream=" + internal::UrlEncode(request.read_stream()));
  if (!status.ok()) return std::make_unique<ReadRowsError>(std::move(status));
  return child_->ReadRows(std::move(context), options, request);
}

StatusOr<storage::SplitReadStreamResponse>
TarnwellReadMetadata::SplitReadStream(
    grpc::ClientContext& context, Options const& options,
    storage::SplitReadStreamRequest const& request) {
  auto status = SetMetadata(context, options,
                            "name=" + internal::UrlEncode(request.name()));
  if (!status.ok()) return status;
  return child_->SplitReadStream(context, options, request);
}

// Validation runs first, so options that are refused leave the context without any of these
// headers. AddMetadata appends and does not replace, which means that calling this twice on one
// context would send the routing header twice; each attempt needs its own context.
Status TarnwellReadMetadata::SetMetadata(grpc::ClientContext& context,
                                         Options const& options,
                                         std::string const& request_params) {
  auto status = internal::ValidateRequestMetadataOptions(options);
  if (!status.ok()) return status;
  context.AddMetadata("x-korv-request-params", request_params);
  internal::SetRequestMetadata(context, options, fixed_metadata_,
                               api_client_header_);
  return status;
}

StatusOr<storage::ReadSession> TarnwellReadLogging::CreateReadSession(
    grpc::ClientContext& context, Options const& options,
    storage::CreateReadSessionRequest const& request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext& context, Options const& options,
             storage::CreateReadSessionRequest const& request) {
        return child_->CreateReadSession(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

std::unique_ptr<ReadRowsStream> TarnwellReadLogging::ReadRows(
    std::shared_ptr<grpc::ClientContext> context, Options const& options,
    storage::ReadRowsRequest const& request) {
  // The request is logged before the child is called, so it is on record even if opening the
  // stream blocks or fails.
  internal::LogRequest(__func__, "",
                       internal::DebugString(request, tracing_options_));
  auto stream = child_->ReadRows(std::move(context), options, request);
  // The per-read wrapper is added only when stream logging was asked for, and a null stream is
  // never wrapped. The request id is obtained once per stream and handed to the wrapper.
  if (stream && log_streams_) {
    stream = std::make_unique<
        internal::StreamingReadRpcLogging<storage::ReadRowsResponse>>(
        std::move(stream), tracing_options_, internal::RequestIdForLogging());
  }
  // This records only whether a stream object came back. A stream that carries an error, such as a
  // ReadRowsError, is non-null and counts as one; its status appears later, when the stream is
  // used.
  internal::LogResponsePtr(stream != nullptr, __func__, "", tracing_options_);
  return stream;
}

StatusOr<storage::SplitReadStreamResponse> TarnwellReadLogging::SplitReadStream(
    grpc::ClientContext& context, Options const& options,
    storage::SplitReadStreamRequest const& request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext& context, Options const& options,
             storage::SplitReadStreamRequest const& request) {
        return child_->SplitReadStream(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
