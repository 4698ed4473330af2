// The asynchronous polling loop of long-running operations.
//
// A method that starts a long-running operation answers with an
// `Operation`; `AsyncPollingLoop` then polls it with GetOperation, after
// the waits its `PollingPolicy` chooses, until it is done or the policy
// gives up, and hands the caller a future of the final `Operation`.
// Cancelling that future sends CancelOperation for the operation (once its
// name is known) and polling goes on until the server reports it done.
// Every step runs on the thread that completes the future it waited for,
// usually a background thread of the connection's completion queue.
#ifndef KORVEL_CLOUD_INTERNAL_ASYNC_POLLING_LOOP_H
#define KORVEL_CLOUD_INTERNAL_ASYNC_POLLING_LOOP_H

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/options.h"
#include "cloud/polling_policy.h"
#include "cloud/status_or.h"
#include "korvel/longrunning/operations.pb.h"

#include <grpcpp/client_context.h>

#include <functional>
#include <memory>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {

using ImmutableOptions = std::shared_ptr<Options const>;

using AsyncPollLongRunningOperation =
    std::function<future<StatusOr<korvel::longrunning::Operation>>(
        CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
        ImmutableOptions, korvel::longrunning::GetOperationRequest const&)>;

using AsyncCancelLongRunningOperation = std::function<future<Status>(
    CompletionQueue&, std::shared_ptr<grpc::ClientContext>, ImmutableOptions,
    korvel::longrunning::CancelOperationRequest const&)>;

// `location` (the caller's method name) prefixes log lines and error texts.
future<StatusOr<korvel::longrunning::Operation>> AsyncPollingLoop(
    CompletionQueue cq, ImmutableOptions options,
    future<StatusOr<korvel::longrunning::Operation>> op,
    AsyncPollLongRunningOperation poll, AsyncCancelLongRunningOperation cancel,
    std::unique_ptr<PollingPolicy> polling_policy, std::string location);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_ASYNC_POLLING_LOOP_H
