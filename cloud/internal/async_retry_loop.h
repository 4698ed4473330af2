// The asynchronous retry loop of the gRPC connections.
//
// `StartAsyncRetryLoop` runs one asynchronous call on a completion queue
// and repeats it under a retry and a backoff policy until it succeeds, the
// policies give up, or the caller cancels the returned future. Each attempt
// gets a fresh `grpc::ClientContext` configured from the loop's options;
// after a failure `NextRetryDelay` decides between a backoff wait (a timer
// on the queue) and the status that ends the loop.
//
// The loop is a shared object kept alive by the continuations of its
// pending attempt or wait; the returned future's cancellation callback holds
// only a weak reference, so a finished loop goes away even if its future
// lives on. Steps are numbered: only the newest step's future is kept as the
// pending one, and cancelling the loop cancels that future (the attempt's
// call or the wait's timer). An attempt that finishes after a cancellation
// is handled as usual; the loop ends with "cancelled" at its next step.
// The promise is satisfied exactly once, never under the loop's mutex.
#ifndef KORVEL_CLOUD_INTERNAL_ASYNC_RETRY_LOOP_H
#define KORVEL_CLOUD_INTERNAL_ASYNC_RETRY_LOOP_H

#include "cloud/common_options.h"
#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/async_span_adapters.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/call_context.h"
#include "cloud/internal/configure_context.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

#include <grpcpp/client_context.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

// The attempt functor takes (CompletionQueue&,
// std::shared_ptr<grpc::ClientContext>, std::shared_ptr<Options const>,
// Request const&) and returns a future of a `StatusOr`.
template <typename Functor, typename Request, typename RetryPolicyType>
class AsyncRetryLoopImpl
    : public std::enable_shared_from_this<
          AsyncRetryLoopImpl<Functor, Request, RetryPolicyType>> {
 public:
  using ReturnType =
      std::invoke_result_t<Functor&, CompletionQueue&,
                           std::shared_ptr<grpc::ClientContext>,
                           std::shared_ptr<Options const>, Request const&>;
  using ValueType = typename ReturnType::value_type;

  AsyncRetryLoopImpl(std::unique_ptr<RetryPolicyType> retry_policy,
                     std::unique_ptr<BackoffPolicy> backoff_policy,
                     Idempotency idempotency, CompletionQueue cq,
                     Functor functor, std::shared_ptr<Options const> options,
                     Request request, char const* location)
      : retry_policy_(std::move(retry_policy)),
        backoff_policy_(std::move(backoff_policy)),
        idempotency_(idempotency),
        enable_server_retries_(options->has<EnableServerRetriesOption>() &&
                               options->get<EnableServerRetriesOption>()),
        cq_(std::move(cq)),
        functor_(std::move(functor)),
        request_(std::move(request)),
        location_(location) {
    call_context_.options = std::move(options);
  }

  ReturnType Start() {
    std::weak_ptr<AsyncRetryLoopImpl> weak = this->weak_from_this();
    result_ = promise<ValueType>([weak, call_context = call_context_] {
      auto self = weak.lock();
      if (!self) return;
      ScopedCallContext scope(call_context);
      self->Cancel(std::unique_lock<std::mutex>(self->mu_));
    });
    auto f = result_.get_future();
    ScopedCallContext scope(call_context_);
    BeginAttempt();
    return f;
  }

 private:
  struct StepState {
    bool cancelled;
    unsigned step;
  };

  Options const& options() const { return *call_context_.options; }

  void BeginAttempt() {
    auto self = this->shared_from_this();
    if (retry_policy_->IsExhausted()) {
      Complete(ValueType(
          RetryLoopPolicyExhaustedError(LastStatus(), location_)));
      return;
    }
    auto const state = NextStep();
    if (state.cancelled) return;
    auto context = std::make_shared<grpc::ClientContext>();
    ConfigureContext(*context, options());
    auto pending =
        functor_(cq_, std::move(context), call_context_.options, request_)
            .then([self](ReturnType f) {
              ScopedCallContext scope(self->call_context_);
              self->HandleAttemptResult(f.get());
            });
    KeepPending(state.step, std::move(pending));
  }

  void HandleAttemptResult(ValueType result) {
    if (result.ok()) {
      Complete(std::move(result));
      return;
    }
    Status last;
    {
      std::lock_guard<std::mutex> lk(mu_);
      last_status_ = std::move(result).status();
      last = last_status_;
    }
    auto delay = NextRetryDelay(last, location_, *retry_policy_,
                                *backoff_policy_, idempotency_,
                                enable_server_retries_);
    if (!delay) {
      Complete(ValueType(std::move(delay).status()));
      return;
    }
    BeginBackoff(*delay);
  }

  void BeginBackoff(std::chrono::milliseconds delay) {
    auto self = this->shared_from_this();
    auto const state = NextStep();
    if (state.cancelled) return;
    auto pending =
        TracedAsyncBackoff(cq_, options(), delay, "Async Backoff")
            .then([self](
                      future<StatusOr<std::chrono::system_clock::time_point>>
                          f) {
              ScopedCallContext scope(self->call_context_);
              self->HandleBackoffEnd(f.get());
            });
    KeepPending(state.step, std::move(pending));
  }

  void HandleBackoffEnd(StatusOr<std::chrono::system_clock::time_point> timer) {
    std::unique_lock<std::mutex> lk(mu_);
    if (cancelled_) {
      CompleteCancelled(std::move(lk));
      return;
    }
    lk.unlock();
    if (!timer) {
      Complete(ValueType(
          RetryLoopCancelled(std::move(timer).status(), location_)));
      return;
    }
    BeginAttempt();
  }

  // Reserves the next step number, or ends a cancelled loop.
  StepState NextStep() {
    std::unique_lock<std::mutex> lk(mu_);
    if (cancelled_) {
      CompleteCancelled(std::move(lk));
      return StepState{true, 0};
    }
    return StepState{false, ++step_};
  }

  // Keeps `f` as the pending step when `step` is still the newest one; a
  // step that began after a cancellation is cancelled at once.
  void KeepPending(unsigned step, future<void> f) {
    std::unique_lock<std::mutex> lk(mu_);
    if (step == step_) std::swap(pending_, f);
    if (cancelled_) {
      Cancel(std::move(lk));
      return;
    }
    lk.unlock();
    // `f` (the older future, or the one not kept) is released here,
    // outside the lock.
  }

  void Cancel(std::unique_lock<std::mutex> lk) {
    cancelled_ = true;
    auto pending = std::move(pending_);
    lk.unlock();
    if (pending.valid()) pending.cancel();
  }

  void Complete(ValueType value) {
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (done_) return;
      done_ = true;
    }
    result_.set_value(std::move(value));
  }

  void CompleteCancelled(std::unique_lock<std::mutex> lk) {
    if (done_) return;
    done_ = true;
    auto status = RetryLoopCancelled(last_status_, location_);
    lk.unlock();
    result_.set_value(ValueType(std::move(status)));
  }

  Status LastStatus() const {
    std::lock_guard<std::mutex> lk(mu_);
    return last_status_;
  }

  std::unique_ptr<RetryPolicyType> retry_policy_;
  std::unique_ptr<BackoffPolicy> backoff_policy_;
  Idempotency const idempotency_;
  bool const enable_server_retries_;
  CompletionQueue cq_;
  Functor functor_;
  Request const request_;
  char const* location_;
  CallContext call_context_;
  promise<ValueType> result_;

  mutable std::mutex mu_;
  // The last failed attempt's status; guarded as well, because a
  // cancellation on another thread reads it while an attempt's result may
  // be writing it.
  Status last_status_;
  bool cancelled_ = false;
  bool done_ = false;
  unsigned step_ = 0;
  future<void> pending_;
};

// Starts the loop on the calling thread (the first attempt is sent before
// this returns) and returns the future of its outcome. `options` are the
// options every attempt and wait runs with; `location` names the calling
// operation in the errors.
template <typename Functor, typename Request, typename RetryPolicyType>
auto StartAsyncRetryLoop(std::unique_ptr<RetryPolicyType> retry_policy,
                         std::unique_ptr<BackoffPolicy> backoff_policy,
                         Idempotency idempotency, CompletionQueue cq,
                         Functor&& functor,
                         std::shared_ptr<Options const> options,
                         Request request, char const* location) {
  auto loop = std::make_shared<
      AsyncRetryLoopImpl<std::decay_t<Functor>, Request, RetryPolicyType>>(
          std::move(retry_policy), std::move(backoff_policy), idempotency,
          std::move(cq), std::forward<Functor>(functor), std::move(options),
          std::move(request), location);
  return loop->Start();
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_ASYNC_RETRY_LOOP_H
