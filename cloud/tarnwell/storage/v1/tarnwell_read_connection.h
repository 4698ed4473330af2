// The storage read connection: the abstract base whose every operation
// fails with UNIMPLEMENTED "not implemented" until a subclass overrides it,
// and the factory that assembles the retrying, resuming connection over the
// stub stack.
//
// The operations take their policies from the calling thread's current
// options (missing ones from the connection's own); `TarnwellReadClient`
// installs them.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_CONNECTION_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_CONNECTION_H

#include <memory>

#include "cloud/internal/stream_range.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_options.h"
#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1 {

class TarnwellReadConnection {
 public:
  virtual ~TarnwellReadConnection() = 0;

  virtual Options options() { return Options{}; }

  virtual StatusOr<korvel::cloud::tarnwell::storage::v1::ReadSession>
  CreateReadSession(
      korvel::cloud::tarnwell::storage::v1::CreateReadSessionRequest const&
          request);

  virtual StreamRange<korvel::cloud::tarnwell::storage::v1::ReadRowsResponse>
  ReadRows(
      korvel::cloud::tarnwell::storage::v1::ReadRowsRequest const& request);

  virtual StatusOr<korvel::cloud::tarnwell::storage::v1::SplitReadStreamResponse>
  SplitReadStream(
      korvel::cloud::tarnwell::storage::v1::SplitReadStreamRequest const&
          request);
};

// Never fails: problems (credentials that cannot serve gRPC, say) are the
// status of the first call. Options outside the connection's set are each
// logged once at WARNING and kept.
std::shared_ptr<TarnwellReadConnection> MakeTarnwellReadConnection(
    Options options);

}  // namespace tarnwell_storage_v1
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_CONNECTION_H
