// The stub interface of the storage read service and the default stub that
// makes the gRPC calls over one channel. Decorators in the files beside it
// add authentication, request metadata, logging and tracing. `ReadRows` is
// a server stream: every layer hands a stream object upwards.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STUB_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STUB_H

#include <grpcpp/grpcpp.h>

#include <memory>

#include "cloud/internal/streaming_read_rpc.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "korvel/cloud/tarnwell/storage/v1/storage.grpc.pb.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

using ReadRowsStream = internal::StreamingReadRpc<storage::ReadRowsResponse>;

class TarnwellReadStub {
 public:
  virtual ~TarnwellReadStub() = default;

  virtual StatusOr<storage::ReadSession> CreateReadSession(
      grpc::ClientContext& context, Options const& options,
      storage::CreateReadSessionRequest const& request) = 0;

  virtual std::unique_ptr<ReadRowsStream> ReadRows(
      std::shared_ptr<grpc::ClientContext> context, Options const& options,
      storage::ReadRowsRequest const& request) = 0;

  virtual StatusOr<storage::SplitReadStreamResponse> SplitReadStream(
      grpc::ClientContext& context, Options const& options,
      storage::SplitReadStreamRequest const& request) = 0;
};

class DefaultTarnwellReadStub : public TarnwellReadStub {
 public:
  explicit DefaultTarnwellReadStub(
      std::unique_ptr<storage::TarnwellRead::StubInterface> grpc_stub)
      : grpc_stub_(std::move(grpc_stub)) {}

  StatusOr<storage::ReadSession> CreateReadSession(
      grpc::ClientContext& context, Options const& options,
      storage::CreateReadSessionRequest const& request) override;

  std::unique_ptr<ReadRowsStream> ReadRows(
      std::shared_ptr<grpc::ClientContext> context, Options const& options,
      storage::ReadRowsRequest const& request) override;

  StatusOr<storage::SplitReadStreamResponse> SplitReadStream(
      grpc::ClientContext& context, Options const& options,
      storage::SplitReadStreamRequest const& request) override;

 private:
  std::unique_ptr<storage::TarnwellRead::StubInterface> grpc_stub_;
};

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STUB_H
