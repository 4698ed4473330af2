// What the long-running methods of every gRPC connection build from their
// stub: the start functor of the start-and-await form, the poll and cancel
// functors of the polling loop (each holds a shared copy of the stub, so
// the stub stack lives as long as any operation in progress), and the check
// that the await form makes before it polls an operation the caller gives.
//
// A connection describes each long-running method once (`LongRunningMethod`:
// its name, metadata type, stub calls and idempotency question) and runs its
// three forms through `StartAndAwaitMethod`, `StartOnlyMethod` and
// `AwaitMethod` with the policies of the call.
#ifndef KORVEL_CLOUD_INTERNAL_LONG_RUNNING_STUB_CALLS_H
#define KORVEL_CLOUD_INTERNAL_LONG_RUNNING_STUB_CALLS_H

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/async_long_running_operation.h"
#include "cloud/internal/async_polling_loop.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/extract_long_running_result.h"
#include "cloud/internal/grpc_retry_loop.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/polling_policy.h"
#include "cloud/internal/make_status.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"
#include "korvel/longrunning/operations.pb.h"

#include <grpcpp/client_context.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

// A stub's asynchronous start call of one long-running method.
template <typename Stub, typename Request>
using AsyncStartCall = future<StatusOr<korvel::longrunning::Operation>> (
    Stub::*)(CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
             std::shared_ptr<Options const>, Request const&);

template <typename Stub, typename Request>
auto AsyncStartThrough(std::shared_ptr<Stub> stub,
                       AsyncStartCall<Stub, Request> call) {
  return [stub = std::move(stub), call](
             CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options, Request const& request) {
    return ((*stub).*call)(cq, std::move(context), std::move(options), request);
  };
}

template <typename Stub>
AsyncPollLongRunningOperation PollThrough(std::shared_ptr<Stub> stub) {
  return [stub = std::move(stub)](
             CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             korvel::longrunning::GetOperationRequest const& request) {
    return stub->AsyncGetOperation(cq, std::move(context), std::move(options),
                                   request);
  };
}

template <typename Stub>
AsyncCancelLongRunningOperation CancelThrough(std::shared_ptr<Stub> stub) {
  return [stub = std::move(stub)](
             CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             korvel::longrunning::CancelOperationRequest const& request) {
    return stub->AsyncCancelOperation(cq, std::move(context),
                                      std::move(options), request);
  };
}

// OK when the operation's metadata is of the type `metadata_type` (full
// name) names; otherwise INVALID_ARGUMENT "operation does not correspond to
// " + `method`, whose error information records `file` and `line`, the
// method as the function and the metadata's debug text under "operation".
Status CheckOperationMetadata(korvel::longrunning::Operation const& operation,
                              std::string const& metadata_type,
                              char const* method, char const* file,
                              std::int32_t line);

// One long-running method of a service: its name (also the location of its
// errors), the full name of its metadata type, its asynchronous and
// synchronous start calls on the stub, and the idempotency policy's
// question for its request.
template <typename Stub, typename IdempotencyPolicy, typename Request>
struct LongRunningMethod {
  char const* name;
  char const* metadata_type;
  AsyncStartCall<Stub, Request> async_start;
  StatusOr<korvel::longrunning::Operation> (Stub::*start)(grpc::ClientContext&,
                                                          Options,
                                                          Request const&);
  Idempotency (IdempotencyPolicy::*idempotency)(Request const&);
};

// The start-and-await form: the start call in the asynchronous retry loop,
// then polling until the operation is done, then its `Result`.
template <typename Result, typename Stub, typename IdempotencyPolicy,
          typename Request>
future<StatusOr<Result>> StartAndAwaitMethod(
    LongRunningMethod<Stub, IdempotencyPolicy, Request> const& m,
    std::shared_ptr<Stub> stub, CompletionQueue cq,
    std::shared_ptr<Options const> options, Request const& request,
    IdempotencyPolicy& idempotency_policy,
    std::unique_ptr<RetryPolicy> retry_policy,
    std::unique_ptr<BackoffPolicy> backoff_policy,
    std::unique_ptr<PollingPolicy> polling_policy) {
  auto const idempotency = (idempotency_policy.*m.idempotency)(request);
  return StartAndAwaitOperation<Result>(
      std::move(cq), options, Request(request),
      AsyncStartThrough(stub, m.async_start), PollThrough(stub),
      CancelThrough(stub), &ExtractOperationResult<Result>,
      std::move(retry_policy), std::move(backoff_policy), idempotency,
      std::move(polling_policy), m.name);
}

// The start-only form: the start call in the synchronous retry loop; the
// operation is returned as the service gave it.
template <typename Stub, typename IdempotencyPolicy, typename Request>
StatusOr<korvel::longrunning::Operation> StartOnlyMethod(
    LongRunningMethod<Stub, IdempotencyPolicy, Request> const& m,
    std::shared_ptr<Stub> stub, Options const& options, Request const& request,
    IdempotencyPolicy& idempotency_policy,
    std::unique_ptr<RetryPolicy> retry_policy,
    std::unique_ptr<BackoffPolicy> backoff_policy) {
  auto start = m.start;
  return GrpcRetryLoop(
      std::move(retry_policy), std::move(backoff_policy),
      (idempotency_policy.*m.idempotency)(request),
      [stub = std::move(stub), start](grpc::ClientContext& context,
                                      Options const& o, Request const& r) {
        return ((*stub).*start)(context, o, r);
      },
      options, request, m.name);
}

// The await form: an operation whose metadata is not the method's is
// refused at once (nothing is sent); otherwise it is polled until done.
template <typename Result, typename Stub, typename IdempotencyPolicy,
          typename Request>
future<StatusOr<Result>> AwaitMethod(
    LongRunningMethod<Stub, IdempotencyPolicy, Request> const& m,
    std::shared_ptr<Stub> stub, CompletionQueue cq,
    std::shared_ptr<Options const> options,
    korvel::longrunning::Operation const& operation,
    std::unique_ptr<PollingPolicy> polling_policy) {
  auto check = CheckOperationMetadata(operation, m.metadata_type, m.name,
                                      __FILE__, __LINE__);
  if (!check.ok()) return make_ready_future(StatusOr<Result>(std::move(check)));
  return AwaitExistingOperation<Result>(
      std::move(cq), std::move(options), operation, PollThrough(stub),
      CancelThrough(stub), &ExtractOperationResult<Result>,
      std::move(polling_policy), m.name);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_LONG_RUNNING_STUB_CALLS_H
