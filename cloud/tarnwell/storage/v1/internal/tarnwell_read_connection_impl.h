// The storage read connection over its stub stack: the two unary calls run
// the gRPC retry loop; `ReadRows` is a row stream that reopens itself after
// failures, resuming at the first row not yet delivered. The tracing
// decorator wraps each operation in a span.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_CONNECTION_IMPL_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_CONNECTION_IMPL_H

#include <memory>

#include "cloud/background_threads.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_connection.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

class TarnwellReadConnectionImpl
    : public tarnwell_storage_v1::TarnwellReadConnection {
 public:
  TarnwellReadConnectionImpl(std::unique_ptr<BackgroundThreads> background,
                             std::shared_ptr<TarnwellReadStub> stub,
                             Options options);
  ~TarnwellReadConnectionImpl() override;

  Options options() override { return options_; }

  StatusOr<storage::ReadSession> CreateReadSession(
      storage::CreateReadSessionRequest const& request) override;
  StreamRange<storage::ReadRowsResponse> ReadRows(
      storage::ReadRowsRequest const& request) override;
  StatusOr<storage::SplitReadStreamResponse> SplitReadStream(
      storage::SplitReadStreamRequest const& request) override;

 private:
  // The calling thread's options over the connection's own.
  std::shared_ptr<Options const> CallOptions() const;

  std::unique_ptr<BackgroundThreads> background_;
  std::shared_ptr<TarnwellReadStub> stub_;
  Options options_;
};

class TarnwellReadTracingConnection
    : public tarnwell_storage_v1::TarnwellReadConnection {
 public:
  explicit TarnwellReadTracingConnection(
      std::shared_ptr<tarnwell_storage_v1::TarnwellReadConnection> child)
      : child_(std::move(child)) {}

  Options options() override { return child_->options(); }

  StatusOr<storage::ReadSession> CreateReadSession(
      storage::CreateReadSessionRequest const& request) override;
  StreamRange<storage::ReadRowsResponse> ReadRows(
      storage::ReadRowsRequest const& request) override;
  StatusOr<storage::SplitReadStreamResponse> SplitReadStream(
      storage::SplitReadStreamRequest const& request) override;

 private:
  std::shared_ptr<tarnwell_storage_v1::TarnwellReadConnection> child_;
};

// Advances `request`'s offset by the rows of `response`; true when the
// response delivered rows. A negative row count, or an offset that would
// overflow, is INTERNAL: the stream could not be resumed correctly.
StatusOr<bool> AdvanceReadOffset(storage::ReadRowsResponse const& response,
                                 storage::ReadRowsRequest& request);

// The implementation over its parts, wrapped in the tracing decorator when
// tracing is on for `options`.
std::shared_ptr<tarnwell_storage_v1::TarnwellReadConnection>
MakeTarnwellReadConnectionFromParts(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<TarnwellReadStub> stub, Options options);

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_CONNECTION_IMPL_H
