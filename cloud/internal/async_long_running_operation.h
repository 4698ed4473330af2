// The asynchronous forms of the long-running methods of the gRPC clients.
//
// `StartAndAwaitOperation` sends the start call in the asynchronous retry
// loop, hands the started operation to the polling loop, and turns the final
// operation into the method's result with the extractor.
// `AwaitExistingOperation` does the same for an operation the caller already
// has. Cancelling the returned future reaches the polling loop, which asks
// the service to cancel the operation (as soon as its name is known) and
// keeps polling until the service reports it done or the polling policy
// gives up. Neither template keeps state of its own: the loops and the chain
// of futures between them live until the result is delivered, also when
// the caller drops the future.
#ifndef KORVEL_CLOUD_INTERNAL_ASYNC_LONG_RUNNING_OPERATION_H
#define KORVEL_CLOUD_INTERNAL_ASYNC_LONG_RUNNING_OPERATION_H

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/async_polling_loop.h"
#include "cloud/internal/async_retry_loop.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/extract_long_running_result.h"
#include "cloud/internal/idempotency.h"
#include "cloud/options.h"
#include "cloud/polling_policy.h"
#include "cloud/status_or.h"
#include "korvel/longrunning/operations.pb.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

// Turns the polling loop's final operation into the method's result; the
// string is the method's name, for the error texts.
template <typename ReturnType>
using LongRunningOperationExtractor =
    std::function<StatusOr<ReturnType>(StatusOr<korvel::longrunning::Operation>,
                                       std::string const&)>;

// `start` takes (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
// std::shared_ptr<Options const>, Request const&) and returns a future of
// `StatusOr<Operation>`. The retry loop runs its first attempt before this
// returns.
template <typename ReturnType, typename Request, typename StartFunctor,
          typename RetryPolicyType>
future<StatusOr<ReturnType>> StartAndAwaitOperation(
    CompletionQueue cq, std::shared_ptr<Options const> options,
    Request&& request, StartFunctor&& start,
    AsyncPollLongRunningOperation poll, AsyncCancelLongRunningOperation cancel,
    LongRunningOperationExtractor<ReturnType> extractor,
    std::unique_ptr<RetryPolicyType> retry_policy,
    std::unique_ptr<BackoffPolicy> backoff_policy, Idempotency idempotency,
    std::unique_ptr<PollingPolicy> polling_policy, char const* location) {
  auto started = StartAsyncRetryLoop(
      std::move(retry_policy), std::move(backoff_policy), idempotency, cq,
      std::forward<StartFunctor>(start), options,
      std::forward<Request>(request), location);
  std::string name = location;
  return AsyncPollingLoop(std::move(cq), std::move(options), std::move(started),
                          std::move(poll), std::move(cancel),
                          std::move(polling_policy), name)
      .then([extractor = std::move(extractor), name](
                future<StatusOr<korvel::longrunning::Operation>> f) {
        return extractor(f.get(), name);
      });
}

// An operation that is already done is delivered before this returns; it
// is never polled.
template <typename ReturnType>
future<StatusOr<ReturnType>> AwaitExistingOperation(
    CompletionQueue cq, std::shared_ptr<Options const> options,
    korvel::longrunning::Operation operation,
    AsyncPollLongRunningOperation poll, AsyncCancelLongRunningOperation cancel,
    LongRunningOperationExtractor<ReturnType> extractor,
    std::unique_ptr<PollingPolicy> polling_policy, char const* location) {
  std::string name = location;
  return AsyncPollingLoop(
             std::move(cq), std::move(options),
             make_ready_future(
                 StatusOr<korvel::longrunning::Operation>(std::move(operation))),
             std::move(poll), std::move(cancel), std::move(polling_policy),
             name)
      .then([extractor = std::move(extractor), name](
                future<StatusOr<korvel::longrunning::Operation>> f) {
        return extractor(f.get(), name);
      });
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_ASYNC_LONG_RUNNING_OPERATION_H
