/*
 * Drives one long-running operation to its end as a chain of continuations on a shared loop
 * object. Control goes from OnStart through Wait, OnTimer and OnPoll and back to Wait, until one
 * of these steps satisfies the promise behind the returned future. The pending step's continuation
 * owns the loop, while the cancellation callback holds only a weak reference. A cancel may come
 * from another thread, so the operation's name and the early-cancel flag share a mutex.
 */
#include "cloud/internal/async_polling_loop.h"

#include "cloud/internal/async_span_adapters.h"
#include "cloud/internal/call_context.h"
#include "cloud/internal/configure_context.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/log.h"

#include <mutex>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::longrunning::CancelOperationRequest;
using ::korvel::longrunning::GetOperationRequest;
using ::korvel::longrunning::Operation;

class AsyncPollingLoopImpl
    : public std::enable_shared_from_this<AsyncPollingLoopImpl> {
 public:
  AsyncPollingLoopImpl(CompletionQueue cq, ImmutableOptions options,
                       AsyncPollLongRunningOperation poll,
                       AsyncCancelLongRunningOperation cancel,
                       std::unique_ptr<PollingPolicy> polling_policy,
                       std::string location)
      : cq_(std::move(cq)),
        options_(std::move(options)),
        poll_(std::move(poll)),
        cancel_(std::move(cancel)),
        polling_policy_(std::move(polling_policy)),
        location_(std::move(location)) {}

  future<StatusOr<Operation>> Start(future<StatusOr<Operation>> op) {
    auto weak = weak_from_this();
    // The loop owns promise_, so a strong reference in its callback would keep the loop alive
    // through itself. The call context is built now and put in force when the cancel runs, perhaps
    // on another thread.
    promise_ = promise<StatusOr<Operation>>(
        [weak, call_context = CallContext{}]() {
          auto self = weak.lock();
          if (!self) return;
          ScopedCallContext scope(call_context);
          self->DoCancel();
        });
    auto result = promise_.get_future();
    auto self = shared_from_this();
    // Attached last, because with a start result that is already available OnStart may run inside
    // this call and even satisfy promise_.
    op.then([self](future<StatusOr<Operation>> f) { self->OnStart(f.get()); });
    return result;
  }

 private:
  void OnStart(StatusOr<Operation> op) {
    if (!op) return promise_.set_value(std::move(op));
    SetActiveSpanAttribute(*options_, "kv-cpp.LRO_name", op->name());
    if (op->done()) return promise_.set_value(std::move(op));
    KV_LOG(DEBUG) << location_ << "() polling loop starting for " << op->name();
    bool do_cancel = false;
    {
      // Taking the flag and storing the name under one lock keeps an early cancel from being lost
      // or sent twice: it either finds no name and leaves the flag for this swap, or finds the
      // name and sends the request itself.
      std::lock_guard<std::mutex> lk(mu_);
      std::swap(delayed_cancel_, do_cancel);
      op_name_ = op->name();
    }
    // Called after the lock is released, since DoCancel locks mu_ again and std::mutex is not
    // recursive.
    if (do_cancel) DoCancel();
    Wait();
  }

  void Wait() {
    auto const delay = polling_policy_->WaitPeriod();
    KV_LOG(DEBUG) << location_ << "() polling loop waiting " << delay.count()
                  << "ms";
    auto self = shared_from_this();
    TracedAsyncBackoff(cq_, *options_, delay, "Async Backoff")
        .then([self](future<StatusOr<std::chrono::system_clock::time_point>> f) {
          self->OnTimer(f.get());
        });
  }

  void OnTimer(StatusOr<std::chrono::system_clock::time_point> timer) {
    KV_LOG(DEBUG) << location_ << "() polling loop awakened";
    if (!timer) {
      return promise_.set_value(
          StatusOr<Operation>(std::move(timer).status()));
    }
    GetOperationRequest request;
    {
      std::lock_guard<std::mutex> lk(mu_);
      request.set_name(op_name_);
    }
    auto context = std::make_shared<grpc::ClientContext>();
    ConfigurePollContext(*context, *options_);
    auto self = shared_from_this();
    poll_(cq_, std::move(context), options_, request)
        .then([self](future<StatusOr<Operation>> f) { self->OnPoll(f.get()); });
  }

  void OnPoll(StatusOr<Operation> op) {
    KV_LOG(DEBUG) << location_ << "() polling loop result";
    if (op && op->done()) return promise_.set_value(std::move(op));
    // A poll that finds the operation still running is passed on as an OK status, so the policy is
    // asked after it too and can end the loop.
    auto const status = op ? Status{} : op.status();
    if (polling_policy_->OnFailure(status)) return Wait();
    if (!op) return promise_.set_value(std::move(op));
    // The error info names the enclosing function and a test expects "OnPoll", so moving this into
    // a helper would change the error.
    promise_.set_value(StatusOr<Operation>(DeadlineExceededError(
        location_ + "() - polling loop terminated by polling policy",
        KV_ERROR_INFO())));
  }

  void DoCancel() {
    CancelOperationRequest request;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (op_name_.empty()) {
        delayed_cancel_ = true;
        return;
      }
      request.set_name(op_name_);
    }
    auto context = std::make_shared<grpc::ClientContext>();
    ConfigurePollContext(*context, *options_);
    // Weak, so that a slow answer to the cancel does not keep a finished loop alive.
    auto weak = weak_from_this();
    cancel_(cq_, std::move(context), options_, request)
        .then([weak](future<Status> f) {
          auto status = f.get();
          if (auto self = weak.lock()) self->OnCancel(status);
        });
  }

  // A refused cancel is only logged; the outcome still comes from polling.
  void OnCancel(Status const& status) {
    KV_LOG(DEBUG) << location_ << "() cancelled: " << status;
  }

  CompletionQueue cq_;
  ImmutableOptions options_;
  AsyncPollLongRunningOperation poll_;
  AsyncCancelLongRunningOperation cancel_;
  std::unique_ptr<PollingPolicy> polling_policy_;
  std::string location_;
  promise<StatusOr<Operation>> promise_;
  std::mutex mu_;
  bool delayed_cancel_ = false;
  std::string op_name_;
};

}  // namespace

future<StatusOr<Operation>> AsyncPollingLoop(
    CompletionQueue cq, ImmutableOptions options, future<StatusOr<Operation>> op,
    AsyncPollLongRunningOperation poll, AsyncCancelLongRunningOperation cancel,
    std::unique_ptr<PollingPolicy> polling_policy, std::string location) {
  // Must be owned by a shared_ptr before Start, which calls shared_from_this.
  auto loop = std::make_shared<AsyncPollingLoopImpl>(
      std::move(cq), std::move(options), std::move(poll), std::move(cancel),
      std::move(polling_policy), std::move(location));
  return loop->Start(std::move(op));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
