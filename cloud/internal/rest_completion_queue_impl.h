// The REST side's completion queue: the operations of a completion queue
// (timers and deferred functions) over one TimerQueue, with no gRPC.
// RestPureCompletionQueue is the copyable handle; background threads call
// its Run(). Deferred functions share the earliest possible deadline, so
// they run in call order, ahead of every timer.
#ifndef KORVEL_CLOUD_INTERNAL_REST_COMPLETION_QUEUE_IMPL_H_
#define KORVEL_CLOUD_INTERNAL_REST_COMPLETION_QUEUE_IMPL_H_

#include "cloud/completion_queue.h"
#include "cloud/internal/timer_queue.h"
#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

class RestPureCompletionQueueInterface {
 public:
  virtual ~RestPureCompletionQueueInterface() = default;
  virtual void Run() = 0;
  virtual void Shutdown() = 0;
  virtual void CancelAll() = 0;
  virtual future<StatusOr<std::chrono::system_clock::time_point>>
  MakeDeadlineTimer(std::chrono::system_clock::time_point deadline) = 0;
  virtual future<StatusOr<std::chrono::system_clock::time_point>>
  MakeRelativeTimer(std::chrono::nanoseconds duration) = 0;
  virtual void RunAsync(std::unique_ptr<RunAsyncBase> function) = 0;
};

class RestPureCompletionQueueImpl final
    : public RestPureCompletionQueueInterface,
      public std::enable_shared_from_this<RestPureCompletionQueueInterface> {
 public:
  RestPureCompletionQueueImpl() : timers_(TimerQueue::Create()) {}

  void Run() override { timers_->Service(); }
  void Shutdown() override { timers_->Shutdown(); }
  // Timers of this queue are not cancelled in bulk.
  void CancelAll() override {}
  future<StatusOr<std::chrono::system_clock::time_point>> MakeDeadlineTimer(
      std::chrono::system_clock::time_point deadline) override {
    return timers_->Schedule(deadline);
  }
  future<StatusOr<std::chrono::system_clock::time_point>> MakeRelativeTimer(
      std::chrono::nanoseconds duration) override;
  void RunAsync(std::unique_ptr<RunAsyncBase> function) override {
    timers_->Schedule(std::chrono::system_clock::time_point::min(),
                      std::move(function));
  }

 private:
  std::shared_ptr<TimerQueue> timers_;
};

class RestPureCompletionQueue {
 public:
  RestPureCompletionQueue()
      : impl_(std::make_shared<RestPureCompletionQueueImpl>()) {}
  explicit RestPureCompletionQueue(
      std::shared_ptr<RestPureCompletionQueueInterface> impl)
      : impl_(std::move(impl)) {}

  void Run() { impl_->Run(); }
  void Shutdown() { impl_->Shutdown(); }
  void CancelAll() { impl_->CancelAll(); }
  future<StatusOr<std::chrono::system_clock::time_point>> MakeDeadlineTimer(
      std::chrono::system_clock::time_point deadline) {
    return impl_->MakeDeadlineTimer(deadline);
  }
  template <typename Rep, typename Period>
  future<StatusOr<std::chrono::system_clock::time_point>> MakeRelativeTimer(
      std::chrono::duration<Rep, Period> duration) {
    return impl_->MakeRelativeTimer(SaturatingNanoseconds(duration));
  }
  // Queues `functor` for a Run() thread; after Shutdown() it runs at once on
  // the calling thread.
  template <typename Functor,
            std::enable_if_t<std::is_invocable<Functor&>::value, int> = 0>
  void RunAsync(Functor&& functor) {
    impl_->RunAsync(MakeRunAsync(std::forward<Functor>(functor)));
  }

 private:
  std::shared_ptr<RestPureCompletionQueueInterface> impl_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_REST_COMPLETION_QUEUE_IMPL_H_
