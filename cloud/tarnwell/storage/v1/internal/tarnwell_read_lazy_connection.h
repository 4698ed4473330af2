// A storage read connection that makes the real one on its first call.
// `options()` answers from the defaulted options without making it, so a
// client can be built over this connection at no cost.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_LAZY_CONNECTION_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_LAZY_CONNECTION_H

#include <memory>

#include "cloud/internal/lazy_connection.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_connection.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

namespace tws = ::korvel::cloud::tarnwell::storage::v1;

class TarnwellReadLazyConnection
    : public tarnwell_storage_v1::TarnwellReadConnection {
 public:
  using Factory = internal::LazyConnection<
      tarnwell_storage_v1::TarnwellReadConnection>::Factory;

  // `options` are what `options()` returns; `make` builds the connection.
  TarnwellReadLazyConnection(Options options, Factory make);

  Options options() override { return options_; }

  StatusOr<tws::ReadSession> CreateReadSession(
      tws::CreateReadSessionRequest const& request) override;
  StreamRange<tws::ReadRowsResponse> ReadRows(
      tws::ReadRowsRequest const& request) override;
  StatusOr<tws::SplitReadStreamResponse> SplitReadStream(
      tws::SplitReadStreamRequest const& request) override;

 private:
  Options options_;
  internal::LazyConnection<tarnwell_storage_v1::TarnwellReadConnection>
      connection_;
};

// The connection the factory would make for `options`, made on first use.
std::shared_ptr<tarnwell_storage_v1::TarnwellReadConnection>
MakeTarnwellReadLazyConnection(Options options);

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_LAZY_CONNECTION_H
