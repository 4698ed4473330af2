// What the long-running methods of every gRPC connection build from their
// stub: the start functor of the start-and-await form, the poll and cancel
// functors of the polling loop (each holds a shared copy of the stub, so
// the stub stack lives as long as any operation in progress), and the check
// that the await form makes before it polls an operation the caller gives.
#ifndef KORVEL_CLOUD_INTERNAL_LONG_RUNNING_STUB_CALLS_H
#define KORVEL_CLOUD_INTERNAL_LONG_RUNNING_STUB_CALLS_H

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/async_polling_loop.h"
#include "cloud/internal/extract_long_running_result.h"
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

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_LONG_RUNNING_STUB_CALLS_H
