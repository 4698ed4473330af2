#include "cloud/internal/default_completion_queue_impl.h"
#include "cloud/internal/call_context.h"
#include "cloud/log.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/throw_delegate.h"
#include "cloud/internal/tsan_hand_over.h"
#include <grpcpp/alarm.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

// How long each Run() thread waits for gRPC before re-checking its loop.
constexpr auto kLoopTimeout = std::chrono::milliseconds(50);

// Deferred functions and completions run on threads that must not end
// with an exception (the process would be terminated): report and go on.
void ReportEscapedException(char const* where) {
  try {
    throw;
  } catch (std::exception const& ex) {
    KV_LOG(ERROR) << where << ": unexpected exception: " << ex.what();
  } catch (...) {
    KV_LOG(ERROR) << where << ": unexpected exception of unknown type";
  }
}

void ExecDeferred(RunAsyncBase& function) {
  try {
    function.exec();
  } catch (...) {
    ReportEscapedException("RunAsync");
  }
}

Status Cancelled() {
  return CancelledError("timer canceled", KV_ERROR_INFO());
}

// A timer: a gRPC alarm whose expiry (or cancellation) satisfies a promise.
class AsyncTimerFuture final
    : public AsyncGrpcOperation,
      public std::enable_shared_from_this<AsyncTimerFuture> {
 public:
  static std::shared_ptr<AsyncTimerFuture> Create() {
    auto timer = std::make_shared<AsyncTimerFuture>();
    std::weak_ptr<AsyncTimerFuture> weak = timer;
    timer->promise_ = promise<StatusOr<TimePoint>>([weak] {
      if (auto self = weak.lock()) self->Cancel();
    });
    return timer;
  }

  future<StatusOr<TimePoint>> GetFuture() { return promise_.get_future(); }

  // The start function: arms the alarm unless the timer was cancelled.
  // Returns whether it armed it (a cancelled timer never reaches gRPC).
  bool Set(grpc::CompletionQueue& cq, TimePoint deadline, void* tag) {
    std::lock_guard<std::mutex> lk(mu_);
    if (state_ != State::kMade) return false;
    deadline_ = deadline;
    state_ = State::kArmed;
    // gRPC reads a deadline before the epoch as "never"; such a deadline has
    // passed, so the alarm fires at the epoch instead.
    alarm_.Set(&cq, std::max(deadline, TimePoint{}), tag);
    return true;
  }

  void Cancel() override {
    ScopedCallContext scope(call_context_);
    std::unique_lock<std::mutex> lk(mu_);
    auto const previous = state_;
    if (previous == State::kCancelled) return;
    state_ = State::kCancelled;
    if (previous == State::kArmed) {
      // The alarm reports with ok == false and Notify() answers.
      alarm_.Cancel();
      return;
    }
    lk.unlock();
    promise_.set_value(Cancelled());
  }

  bool Notify(bool ok) override {
    ScopedCallContext scope(call_context_);
    if (ok) {
      TimePoint deadline;
      {
        // Written by Set() on another thread.
        std::lock_guard<std::mutex> lk(mu_);
        deadline = deadline_;
      }
      promise_.set_value(deadline);
    } else {
      promise_.set_value(Cancelled());
    }
    return true;
  }

 private:
  enum class State { kMade, kArmed, kCancelled };

  promise<StatusOr<TimePoint>> promise_;
  TimePoint deadline_;
  CallContext call_context_;
  std::mutex mu_;
  State state_ = State::kMade;
  grpc::Alarm alarm_;
};

}  // namespace

// A wake-up alarm that runs `Drain` on the queue once it fires. With
// DrainRunAsyncLoop it drains deferred functions for as long as there are
// any; with DrainRunAsyncOnIdle it runs one per wake-up so that gRPC events
// interleave.
template <void (DefaultCompletionQueueImpl::*Drain)()>
class DefaultCompletionQueueImpl::WakeUpRunAsync final
    : public AsyncGrpcOperation {
 public:
  explicit WakeUpRunAsync(std::weak_ptr<DefaultCompletionQueueImpl> w)
      : weak_(std::move(w)) {}

  void Set(grpc::CompletionQueue& cq, void* tag) {
    alarm_.Set(&cq, std::chrono::system_clock::now(), tag);
  }
  void Cancel() override {}
  bool Notify(bool ok) override {
    if (!ok) return true;
    auto self = weak_.lock();
    if (!self) return true;
    ScopedCallContext scope(call_context_);
    ((*self).*Drain)();
    return true;
  }

 private:
  std::weak_ptr<DefaultCompletionQueueImpl> weak_;
  CallContext call_context_;
  grpc::Alarm alarm_;
};

DefaultCompletionQueueImpl::DefaultCompletionQueueImpl()
    : shutdown_guard_(static_cast<void*>(this),
                      [this](void*) { cq_.Shutdown(); }) {}

DefaultCompletionQueueImpl::~DefaultCompletionQueueImpl() {
  // gRPC may write into a pending operation (an RPC's response and status)
  // until it hands the operation's tag back, and refuses to destroy a queue
  // that was not shut down or still holds events. So: cancel what can be
  // cancelled (timers), shut the gRPC queue down, drain it and notify each
  // operation whose tag comes back; only then free anything.
  std::unordered_map<void*, std::shared_ptr<AsyncGrpcOperation>> pending;
  std::shared_ptr<void> guard;
  {
    std::lock_guard<std::mutex> lk(mu_);
    shutdown_ = true;
    pending = pending_ops_;
    guard.swap(shutdown_guard_);
  }
  for (auto& kv : pending) {
    try {
      kv.second->Cancel();
    } catch (...) {
      ReportEscapedException("~CompletionQueue");
    }
  }
  pending.clear();
  guard.reset();
  void* tag;
  bool ok;
  while (cq_.Next(&tag, &ok)) {
    std::shared_ptr<AsyncGrpcOperation> op = TakeOperation(tag);
    if (op) NotifyDuringDestruction(*op, ok);
  }
  // The gRPC queue is drained: it holds none of the operations still
  // registered (they never reached it), so they end with an error and are
  // freed.
  {
    std::lock_guard<std::mutex> lk(mu_);
    pending.swap(pending_ops_);
  }
  for (auto& kv : pending) NotifyDuringDestruction(*kv.second, false);
  pending.clear();
  run_async_queue_.clear();
}

void DefaultCompletionQueueImpl::NotifyDuringDestruction(
    AsyncGrpcOperation& op, bool ok) {
  try {
    op.Notify(ok);
  } catch (...) {
    ReportEscapedException("~CompletionQueue");
  }
}

std::size_t DefaultCompletionQueueImpl::running_thread_count() {
  std::lock_guard<std::mutex> lk(mu_);
  return thread_pool_size_;
}

std::size_t DefaultCompletionQueueImpl::pending_operation_count() {
  std::lock_guard<std::mutex> lk(mu_);
  return pending_ops_.size();
}

std::shared_ptr<AsyncGrpcOperation> DefaultCompletionQueueImpl::TakeOperation(
    void* tag) {
  std::lock_guard<std::mutex> lk(mu_);
  auto loc = pending_ops_.find(tag);
  if (loc == pending_ops_.end()) return nullptr;
  auto op = std::move(loc->second);
  pending_ops_.erase(loc);
  return op;
}

void DefaultCompletionQueueImpl::Run() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    ++thread_pool_size_;
  }
  struct Leave {
    DefaultCompletionQueueImpl* self;
    ~Leave() {
      std::lock_guard<std::mutex> lk(self->mu_);
      --self->thread_pool_size_;
    }
  } leave{this};

  for (;;) {
    void* tag;
    bool ok;
    auto const deadline = std::chrono::system_clock::now() + kLoopTimeout;
    auto const status = cq_.AsyncNext(&tag, &ok, deadline);
    if (status == grpc::CompletionQueue::TIMEOUT) continue;
    if (status == grpc::CompletionQueue::SHUTDOWN) return;
    if (status != grpc::CompletionQueue::GOT_EVENT) {
      ThrowRuntimeError("unexpected status from AsyncNext()");
    }
    TsanReceive(tag);
    auto op = FindOperation(tag);
    bool finished = true;
    try {
      finished = op->Notify(ok);
    } catch (...) {
      ReportEscapedException("CompletionQueue::Run");
    }
    if (finished) ForgetOperation(tag);
  }
}

void DefaultCompletionQueueImpl::Shutdown() {
  std::shared_ptr<void> guard;
  {
    std::lock_guard<std::mutex> lk(mu_);
    shutdown_ = true;
    guard.swap(shutdown_guard_);
  }
  // Releasing the last holder shuts the gRPC queue down.
}

void DefaultCompletionQueueImpl::CancelAll() {
  std::unordered_map<void*, std::shared_ptr<AsyncGrpcOperation>> copy;
  {
    std::lock_guard<std::mutex> lk(mu_);
    copy = pending_ops_;
  }
  for (auto& kv : copy) kv.second->Cancel();
}

future<StatusOr<TimePoint>> DefaultCompletionQueueImpl::MakeDeadlineTimer(
    TimePoint deadline) {
  auto timer = AsyncTimerFuture::Create();
  auto f = timer->GetFuture();
  bool armed = false;
  void* registered = nullptr;
  StartOperation(timer, [this, &timer, &armed, &registered,
                         deadline](void* tag) {
    registered = tag;
    armed = timer->Set(cq_, deadline, tag);
  });
  // A timer cancelled before it was armed has its result already and never
  // comes back from gRPC: it must not stay registered.
  if (registered != nullptr && !armed) TakeOperation(registered);
  return f;
}

future<StatusOr<TimePoint>> DefaultCompletionQueueImpl::MakeRelativeTimer(
    std::chrono::nanoseconds duration) {
  return MakeDeadlineTimer(
      SaturatingDeadline(std::chrono::system_clock::now(), duration));
}

void DefaultCompletionQueueImpl::RunAsync(
    std::unique_ptr<RunAsyncBase> function) {
  std::unique_lock<std::mutex> lk(mu_);
  run_async_queue_.push_back(std::move(function));
  WakeUpRunAsyncThreads(std::move(lk));
}

void DefaultCompletionQueueImpl::StartOperation(
    std::shared_ptr<AsyncGrpcOperation> op,
    std::function<void(void*)> const& start) {
  StartOperation(std::unique_lock<std::mutex>(mu_), std::move(op), start);
}

void DefaultCompletionQueueImpl::StartOperation(
    std::unique_lock<std::mutex> lk, std::shared_ptr<AsyncGrpcOperation> op,
    std::function<void(void*)> const& start) {
  if (shutdown_) {
    lk.unlock();
    op->Notify(false);
    return;
  }
  void* tag = op.get();
  auto inserted = pending_ops_.emplace(tag, std::move(op));
  if (!inserted.second) {
    lk.unlock();
    ThrowRuntimeError(
        "assertion failure: duplicate operation tag (" +
        std::to_string(reinterpret_cast<std::uintptr_t>(tag)) + ")," +
        " asynchronous operations should complete before they are"
        " rescheduled." +
        " This might be a bug in the library, please report it at" +
        " https://issues.korvel.cloud/kvtool-cpp");
  }
  // Keeps the gRPC queue open while `start` runs, even if Shutdown() comes
  // in between.
  auto guard = shutdown_guard_;
  lk.unlock();
  TsanHandOver(tag);
  try {
    start(tag);
  } catch (...) {
    // The operation never reached gRPC: it ends with an error instead of
    // staying registered, and the caller sees the exception.
    if (auto failed = TakeOperation(tag)) failed->Notify(false);
    throw;
  }
}

std::shared_ptr<AsyncGrpcOperation> DefaultCompletionQueueImpl::FindOperation(
    void* tag) {
  std::lock_guard<std::mutex> lk(mu_);
  auto loc = pending_ops_.find(tag);
  if (loc == pending_ops_.end()) {
    ThrowRuntimeError("assertion failure: searching for async op tag");
  }
  return loc->second;
}

void DefaultCompletionQueueImpl::ForgetOperation(void* tag) {
  std::shared_ptr<AsyncGrpcOperation> op;
  std::lock_guard<std::mutex> lk(mu_);
  auto loc = pending_ops_.find(tag);
  if (loc == pending_ops_.end()) {
    ThrowRuntimeError(
        "assertion failure: searching for async op tag when trying to "
        "unregister");
  }
  // Destroyed after the lock is released (declared before the lock).
  op = std::move(loc->second);
  pending_ops_.erase(loc);
}

void DefaultCompletionQueueImpl::WakeUpRunAsyncThreads(
    std::unique_lock<std::mutex> lk) {
  if (run_async_queue_.empty() || shutdown_) return;
  if (thread_pool_size_ <= 1) {
    if (run_async_pool_size_ != 0) return;
    run_async_pool_size_ = 1;
    StartWakeUp<WakeUpRunAsyncOnIdle>(std::move(lk));
    return;
  }
  // Leave one thread free for gRPC events.
  if (run_async_pool_size_ + 1 >= thread_pool_size_) return;
  ++run_async_pool_size_;
  StartWakeUp<WakeUpRunAsyncLoop>(std::move(lk));
}

template <typename WakeUp>
void DefaultCompletionQueueImpl::StartWakeUp(std::unique_lock<std::mutex> lk) {
  auto op = std::make_shared<WakeUp>(weak_from_this());
  StartOperation(std::move(lk), op,
                 [this, &op](void* tag) { op->Set(cq_, tag); });
}

void DefaultCompletionQueueImpl::DrainRunAsyncLoop() {
  std::unique_lock<std::mutex> lk(mu_);
  while (!run_async_queue_.empty() && !shutdown_) {
    auto f = std::move(run_async_queue_.front());
    run_async_queue_.pop_front();
    lk.unlock();
    ExecDeferred(*f);
    // Destroyed without the lock: its destructor may queue more work.
    f.reset();
    lk.lock();
  }
  --run_async_pool_size_;
}

void DefaultCompletionQueueImpl::DrainRunAsyncOnIdle() {
  std::unique_lock<std::mutex> lk(mu_);
  if (run_async_queue_.empty() || shutdown_) {
    --run_async_pool_size_;
    return;
  }
  auto f = std::move(run_async_queue_.front());
  run_async_queue_.pop_front();
  lk.unlock();
  ExecDeferred(*f);
  f.reset();
  lk.lock();
  if (run_async_queue_.empty() || shutdown_) {
    --run_async_pool_size_;
    return;
  }
  StartWakeUp<WakeUpRunAsyncOnIdle>(std::move(lk));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
