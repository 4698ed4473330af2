/*
 * Puts off building a read connection until one of its operations is called. Each operation asks
 * connection_ for the real connection and forwards the request unchanged, so results and errors
 * are those of the real one.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_lazy_connection.h"

#include <utility>

#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_option_defaults.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

TarnwellReadLazyConnection::TarnwellReadLazyConnection(Options options,
                                                       Factory make)
    : options_(std::move(options)), connection_(std::move(make)) {}

StatusOr<tws::ReadSession> TarnwellReadLazyConnection::CreateReadSession(
    tws::CreateReadSessionRequest const& request) {
  return connection_.get()->CreateReadSession(request);
}

StreamRange<tws::ReadRowsResponse> TarnwellReadLazyConnection::ReadRows(
    tws::ReadRowsRequest const& request) {
  return connection_.get()->ReadRows(request);
}

StatusOr<tws::SplitReadStreamResponse>
TarnwellReadLazyConnection::SplitReadStream(
    tws::SplitReadStreamRequest const& request) {
  return connection_.get()->SplitReadStream(request);
}

std::shared_ptr<tarnwell_storage_v1::TarnwellReadConnection>
MakeTarnwellReadLazyConnection(Options options) {
  // Defaults are applied to a copy, because the caller's original options are still needed: they
  // are moved into the factory lambda below, which passes them to MakeTarnwellReadConnection as
  // they were given. Only options() answers from the defaulted copy.
  auto defaulted = TarnwellReadDefaultOptions(options);
  return std::make_shared<TarnwellReadLazyConnection>(
      std::move(defaulted), [options = std::move(options)] {
        return tarnwell_storage_v1::MakeTarnwellReadConnection(options);
      });
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
