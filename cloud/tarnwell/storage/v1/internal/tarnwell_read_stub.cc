/*
 * Makes the storage read calls through the generated gRPC stub. The two unary operations block
 * until the response is in and turn a gRPC failure into the library's status. The row stream is
 * handed back at once, and its failures come out of its reads.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub.h"

#include "cloud/grpc_error_delegate.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

StatusOr<storage::ReadSession> DefaultTarnwellReadStub::CreateReadSession(
    grpc::ClientContext& context, Options const&,
    storage::CreateReadSessionRequest const& request) {
  storage::ReadSession response;
  auto status = grpc_stub_->CreateReadSession(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

std::unique_ptr<ReadRowsStream> DefaultTarnwellReadStub::ReadRows(
    std::shared_ptr<grpc::ClientContext> context, Options const&,
    storage::ReadRowsRequest const& request) {
  // The reader works on the raw context pointer, so the stream object takes shared ownership of
  // the context with it. The pointer is taken here, before the move below empties `context`.
  auto reader = grpc_stub_->ReadRows(context.get(), request);
  return std::make_unique<
      internal::StreamingReadRpcImpl<storage::ReadRowsResponse>>(
      std::move(context), std::move(reader));
}

StatusOr<storage::SplitReadStreamResponse>
DefaultTarnwellReadStub::SplitReadStream(
    grpc::ClientContext& context, Options const&,
    storage::SplitReadStreamRequest const& request) {
  storage::SplitReadStreamResponse response;
  auto status = grpc_stub_->SplitReadStream(&context, request, &response);
  if (!status.ok()) return MakeStatusFromRpcError(status);
  return response;
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
