// One asynchronous unary gRPC call as a future: StartAsyncUnaryRpc registers
// an AsyncUnaryRpcFuture with the completion queue, starts the call and
// returns a future of the response (or the call's error) that a queue
// thread satisfies when gRPC reports the call finished. Cancelling the
// future cancels the call's ClientContext.
#ifndef KORVEL_CLOUD_INTERNAL_ASYNC_RPC_DETAILS_H_
#define KORVEL_CLOUD_INTERNAL_ASYNC_RPC_DETAILS_H_

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/call_context.h"
#include "cloud/internal/completion_queue_impl.h"
#include "cloud/internal/default_completion_queue_impl.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/tsan_hand_over.h"
#include "cloud/status_or.h"
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/support/async_unary_call.h>
#include <grpcpp/support/status.h>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

template <typename Request, typename Response>
class AsyncUnaryRpcFuture final : public AsyncGrpcOperation {
 public:
  AsyncUnaryRpcFuture() = default;

  // Hands out the future once; a second call is a programming error.
  future<StatusOr<Response>> GetFuture() { return promise_.get_future(); }

  // Begins the call. The new promise's cancellation callback keeps the
  // ClientContext alive for the whole call; no copy of `async_call` or of
  // the response reader (owned by the gRPC runtime) is kept.
  template <typename AsyncCall>
  void Start(AsyncCall&& async_call,
             std::shared_ptr<grpc::ClientContext> context,
             Request const& request, grpc::CompletionQueue* cq, void* tag) {
    promise_ = promise<StatusOr<Response>>(
        [context] { context->TryCancel(); });
    auto reader =
        std::forward<AsyncCall>(async_call)(context.get(), request, cq);
    TsanHandOver(tag);
    reader->Finish(&response_, &status_, tag);
    bool cancel_now = false;
    {
      std::lock_guard<std::mutex> lk(mu_);
      context_ = context;
      cancel_now = cancelled_by_queue_;
    }
    // The queue's cancel arrived while the call was being started.
    if (cancel_now) context->TryCancel();
  }

  // The queue cancels its pending calls when it shuts down: the call ends
  // in the client, whatever the server would have answered.
  void Cancel() override {
    std::shared_ptr<grpc::ClientContext> context;
    {
      std::lock_guard<std::mutex> lk(mu_);
      cancelled_by_queue_ = true;
      context = context_.lock();
    }
    if (context) context->TryCancel();
  }

  bool Notify(bool ok) override {
    ScopedCallContext scope(call_context_);
    bool cancelled_by_queue = false;
    {
      std::lock_guard<std::mutex> lk(mu_);
      cancelled_by_queue = cancelled_by_queue_;
    }
    // A call the queue cancelled ends in the client, unless it had
    // already succeeded.
    if (!ok || (cancelled_by_queue && !status_.ok())) {
      promise_.set_value(CancelledError(
          "call cancelled",
          KV_ERROR_INFO().WithMetadata("kv-cpp.error.origin", "client")));
      return true;
    }
    if (!status_.ok()) {
      promise_.set_value(MakeStatusFromRpcError(status_));
      return true;
    }
    promise_.set_value(std::move(response_));
    return true;
  }

 private:
  grpc::Status status_;
  Response response_;
  promise<StatusOr<Response>> promise_;
  CallContext call_context_;
  std::mutex mu_;
  bool cancelled_by_queue_ = false;
  // The promise's cancellation callback owns the context.
  std::weak_ptr<grpc::ClientContext> context_;
};

// The response type of a stub's asynchronous method.
template <typename Reader>
struct AsyncResponseType;
template <typename Response>
struct AsyncResponseType<
    std::unique_ptr<grpc::ClientAsyncResponseReader<Response>>> {
  using type = Response;
};
template <typename Response>
struct AsyncResponseType<
    std::unique_ptr<grpc::ClientAsyncResponseReaderInterface<Response>>> {
  using type = Response;
};

template <typename Request, typename AsyncCall>
using AsyncCallResponse = typename AsyncResponseType<
    std::invoke_result_t<AsyncCall&, grpc::ClientContext*, Request const&,
                         grpc::CompletionQueue*>>::type;

// Starts `async_call` (called once with the context, the request and the
// gRPC queue, e.g. a stub's generated asynchronous method) on `cq`. When the
// queue is already shut down the call is never made and the future holds
// CANCELLED "call cancelled".
template <typename Request, typename AsyncCall,
          typename Response = AsyncCallResponse<Request, AsyncCall>>
future<StatusOr<Response>> StartAsyncUnaryRpc(
    CompletionQueue const& cq, AsyncCall&& async_call, Request const& request,
    std::shared_ptr<grpc::ClientContext> context) {
  auto impl = std::dynamic_pointer_cast<DefaultCompletionQueueImpl>(
      GetCompletionQueueImpl(cq));
  if (!impl) {
    // Marked as made by the client: no call ran, so nothing may read the
    // server's metadata from `context`.
    return make_ready_future(StatusOr<Response>(InternalError(
        "this completion queue cannot run gRPC calls",
        KV_ERROR_INFO().WithMetadata("kv-cpp.error.origin", "client"))));
  }
  auto op = std::make_shared<AsyncUnaryRpcFuture<Request, Response>>();
  grpc::CompletionQueue* grpc_cq = &impl->cq();
  impl->StartOperation(op, [&](void* tag) {
    op->Start(std::forward<AsyncCall>(async_call), std::move(context), request,
              grpc_cq, tag);
  });
  return op->GetFuture();
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_ASYNC_RPC_DETAILS_H_
