// The bound on a stalled row stream: a stream that waits for its next
// response longer than the stall time-out has its call cancelled, and its
// read fails with UNAVAILABLE (marked as a transfer that did not reach the
// service, naming the endpoint), so the resumable stream reopens it at its
// offset under the retry policy, as it does a stream that failed. Only the
// time spent inside `Read` counts: a reader that takes its time between two
// reads never stalls its stream.
//
// Each stream keeps at most one timer on the connection's completion queue:
// armed by a read, it re-arms itself for the time left while that read (or
// a later one) still waits, and lapses when no read waits. A timer that
// outlives its stream finds it gone and does nothing.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STALL_BOUND_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STALL_BOUND_H

#include <chrono>
#include <memory>
#include <string>

#include "cloud/completion_queue.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub.h"

#include <grpcpp/client_context.h>

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

// The stall time-out a stream gets: `TarnwellReadStreamStallTimeoutOption`
// when set and positive, else `kDefaultReadStreamStallTimeout`.
std::chrono::milliseconds ReadStreamStallTimeout(Options const& options);

// The status of a stream that stalled for `timeout` on `endpoint`.
Status ReadStreamStallStatus(std::string const& endpoint,
                             std::chrono::milliseconds timeout);

// `child`, whose call runs on `context`, bounded by `timeout` per read.
std::unique_ptr<ReadRowsStream> MakeStallBoundedReadRows(
    std::unique_ptr<ReadRowsStream> child,
    std::shared_ptr<grpc::ClientContext> const& context, CompletionQueue cq,
    std::chrono::milliseconds timeout, std::string endpoint);

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STALL_BOUND_H
