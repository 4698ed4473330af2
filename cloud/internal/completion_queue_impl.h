// The interface behind a CompletionQueue handle, and the operations a queue
// tracks: deferred functions (RunAsyncBase) and asynchronous operations that
// the queue notifies when gRPC reports their tag (AsyncGrpcOperation).
#ifndef KORVEL_CLOUD_INTERNAL_COMPLETION_QUEUE_IMPL_H_
#define KORVEL_CLOUD_INTERNAL_COMPLETION_QUEUE_IMPL_H_

#include "cloud/future.h"
#include "cloud/status_or.h"
#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

// A type-erased function deferred with RunAsync.
class RunAsyncBase {
 public:
  virtual ~RunAsyncBase() = default;
  virtual void exec() = 0;
};

// Wraps any callable into an owned RunAsyncBase, as the queue handles'
// RunAsync pass it on.
template <typename Functor>
std::unique_ptr<RunAsyncBase> MakeRunAsync(Functor&& functor) {
  class Wrapper final : public RunAsyncBase {
   public:
    explicit Wrapper(std::decay_t<Functor>&& f) : functor_(std::move(f)) {}
    explicit Wrapper(std::decay_t<Functor> const& f) : functor_(f) {}
    void exec() override { functor_(); }

   private:
    std::decay_t<Functor> functor_;
  };
  return std::make_unique<Wrapper>(std::forward<Functor>(functor));
}

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  // Asks the operation to stop early.
  virtual void Cancel() = 0;
};

// An operation registered with a queue under a tag (its address).
class AsyncGrpcOperation : public AsyncOperation {
 public:
  // Called with gRPC's `ok` flag for the tag. Returns true when the
  // operation is finished and the queue may forget it.
  virtual bool Notify(bool ok) = 0;
};

class CompletionQueueImpl {
 public:
  virtual ~CompletionQueueImpl() = default;
  // Serves events on the calling thread until the queue is shut down.
  virtual void Run() = 0;
  virtual void Shutdown() = 0;
  virtual void CancelAll() = 0;
  virtual future<StatusOr<std::chrono::system_clock::time_point>>
  MakeDeadlineTimer(std::chrono::system_clock::time_point deadline) = 0;
  virtual future<StatusOr<std::chrono::system_clock::time_point>>
  MakeRelativeTimer(std::chrono::nanoseconds duration) = 0;
  virtual void RunAsync(std::unique_ptr<RunAsyncBase> function) = 0;
};

// now + d on the system clock, saturating at the clock's range.
std::chrono::system_clock::time_point SaturatingDeadline(
    std::chrono::system_clock::time_point now, std::chrono::nanoseconds d);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_COMPLETION_QUEUE_IMPL_H_
