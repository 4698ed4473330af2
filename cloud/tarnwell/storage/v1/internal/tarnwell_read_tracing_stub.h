// The tracing layer of the storage read stub: a client span per gRPC call,
// with the trace context sent as request metadata. A row stream's span
// lives with the stream (one event per response read).
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_TRACING_STUB_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_TRACING_STUB_H

#include <memory>

#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub.h"
#include "opentelemetry/context/propagation/text_map_propagator.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

class TarnwellReadTracingStub : public TarnwellReadStub {
 public:
  explicit TarnwellReadTracingStub(std::shared_ptr<TarnwellReadStub> child);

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
  std::shared_ptr<TarnwellReadStub> child_;
  std::unique_ptr<opentelemetry::context::propagation::TextMapPropagator>
      propagator_;
};

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_TRACING_STUB_H
