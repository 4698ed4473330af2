// The storage read client: a thin facade that runs each operation of its
// connection under the call's options merged over the client's, merged over
// the connection's (the nearer ones win), so that every call has the
// connection's policies.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_CLIENT_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_CLIENT_H

#include <memory>

#include "cloud/internal/stream_range.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_connection.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1 {

class TarnwellReadClient {
 public:
  explicit TarnwellReadClient(
      std::shared_ptr<TarnwellReadConnection> connection, Options opts = {});

  std::shared_ptr<TarnwellReadConnection> const& connection() const {
    return connection_;
  }

  StatusOr<korvel::cloud::tarnwell::storage::v1::ReadSession>
  CreateReadSession(
      korvel::cloud::tarnwell::storage::v1::CreateReadSessionRequest const&
          request,
      Options opts = {});

  StreamRange<korvel::cloud::tarnwell::storage::v1::ReadRowsResponse> ReadRows(
      korvel::cloud::tarnwell::storage::v1::ReadRowsRequest const& request,
      Options opts = {});

  StatusOr<korvel::cloud::tarnwell::storage::v1::SplitReadStreamResponse>
  SplitReadStream(
      korvel::cloud::tarnwell::storage::v1::SplitReadStreamRequest const&
          request,
      Options opts = {});

 private:
  std::shared_ptr<TarnwellReadConnection> connection_;
  Options options_;
};

}  // namespace tarnwell_storage_v1
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_CLIENT_H
