// The completion queue over gRPC's completion queue and alarms. Run threads
// poll gRPC with a short deadline; each event's tag is looked up among the
// pending operations and that operation is notified outside the lock.
// Destroying the queue cancels pending timers, shuts gRPC's queue down and
// drains it, notifying each operation, before anything is freed.
// Timers are gRPC alarms; functions deferred with RunAsync are drained by
// wake-up alarms so that at least one Run thread stays free for gRPC events.
#ifndef KORVEL_CLOUD_INTERNAL_DEFAULT_COMPLETION_QUEUE_IMPL_H_
#define KORVEL_CLOUD_INTERNAL_DEFAULT_COMPLETION_QUEUE_IMPL_H_

#include "cloud/internal/completion_queue_impl.h"
#include <grpcpp/completion_queue.h>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace korvel {
namespace cloud {
namespace internal {

class DefaultCompletionQueueImpl
    : public CompletionQueueImpl,
      public std::enable_shared_from_this<DefaultCompletionQueueImpl> {
 public:
  DefaultCompletionQueueImpl();
  ~DefaultCompletionQueueImpl() override;

  void Run() override;
  void Shutdown() override;
  void CancelAll() override;
  future<StatusOr<std::chrono::system_clock::time_point>> MakeDeadlineTimer(
      std::chrono::system_clock::time_point deadline) override;
  future<StatusOr<std::chrono::system_clock::time_point>> MakeRelativeTimer(
      std::chrono::nanoseconds duration) override;
  void RunAsync(std::unique_ptr<RunAsyncBase> function) override;

  // Registers `op` under its address and calls `start` with that tag,
  // outside the lock. After Shutdown() nothing is registered and `op` is
  // notified with ok == false instead. When `start` throws, `op` is
  // unregistered and notified with ok == false, and the exception goes on.
  void StartOperation(std::shared_ptr<AsyncGrpcOperation> op,
                      std::function<void(void*)> const& start);

  // The underlying gRPC queue, for code that starts gRPC calls itself.
  grpc::CompletionQueue& cq() { return cq_; }

  // How many operations are registered (for tests: a finished operation
  // must not stay registered).
  std::size_t pending_operation_count();
  // How many threads are inside Run() (for tests that need them all).
  std::size_t running_thread_count();

 private:
  void StartOperation(std::unique_lock<std::mutex> lk,
                      std::shared_ptr<AsyncGrpcOperation> op,
                      std::function<void(void*)> const& start);
  std::shared_ptr<AsyncGrpcOperation> FindOperation(void* tag);
  void ForgetOperation(void* tag);
  // Unregisters the operation of `tag`, if any, and returns it.
  std::shared_ptr<AsyncGrpcOperation> TakeOperation(void* tag);
  static void NotifyDuringDestruction(AsyncGrpcOperation& op, bool ok);
  void WakeUpRunAsyncThreads(std::unique_lock<std::mutex> lk);
  template <typename WakeUp>
  void StartWakeUp(std::unique_lock<std::mutex> lk);
  void DrainRunAsyncLoop();
  void DrainRunAsyncOnIdle();

  template <void (DefaultCompletionQueueImpl::*Drain)()>
  class WakeUpRunAsync;
  using WakeUpRunAsyncLoop =
      WakeUpRunAsync<&DefaultCompletionQueueImpl::DrainRunAsyncLoop>;
  using WakeUpRunAsyncOnIdle =
      WakeUpRunAsync<&DefaultCompletionQueueImpl::DrainRunAsyncOnIdle>;

  std::mutex mu_;
  grpc::CompletionQueue cq_;
  std::size_t thread_pool_size_ = 0;
  std::size_t run_async_pool_size_ = 0;
  std::deque<std::unique_ptr<RunAsyncBase>> run_async_queue_;
  bool shutdown_ = false;
  std::unordered_map<void*, std::shared_ptr<AsyncGrpcOperation>> pending_ops_;
  // Shuts the gRPC queue down when its last holder lets go: the queue holds
  // it until Shutdown(), and each start function runs with a copy.
  std::shared_ptr<void> shutdown_guard_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_DEFAULT_COMPLETION_QUEUE_IMPL_H_
