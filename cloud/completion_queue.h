// CompletionQueue: the client library's event loop for asynchronous work.
// It is a cheap, copyable handle on a shared implementation; copies share
// it. The queue owns no threads: background threads call Run(), and
// Shutdown() makes every Run() return. Timers complete their futures, and
// functions deferred with RunAsync run, on those threads.
#ifndef KORVEL_CLOUD_COMPLETION_QUEUE_H_
#define KORVEL_CLOUD_COMPLETION_QUEUE_H_

#include "cloud/future.h"
#include "cloud/internal/completion_queue_impl.h"
#include "cloud/status_or.h"
#include <chrono>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {

class CompletionQueue;

namespace internal {
std::shared_ptr<CompletionQueueImpl> GetCompletionQueueImpl(
    CompletionQueue const& cq);

// `d` in nanoseconds, saturating instead of overflowing.
template <typename Rep, typename Period>
std::chrono::nanoseconds SaturatingNanoseconds(
    std::chrono::duration<Rep, Period> d) {
  using Wide = std::chrono::duration<long double, std::nano>;
  auto const wide = std::chrono::duration_cast<Wide>(d).count();
  auto const max = std::chrono::nanoseconds::max();
  auto const min = std::chrono::nanoseconds::min();
  if (wide >= static_cast<long double>(max.count())) return max;
  if (wide <= static_cast<long double>(min.count())) return min;
  return std::chrono::nanoseconds(
      static_cast<std::chrono::nanoseconds::rep>(wide));
}
}  // namespace internal

class CompletionQueue {
 public:
  // A queue over gRPC's completion queue and alarms.
  CompletionQueue();
  explicit CompletionQueue(std::shared_ptr<internal::CompletionQueueImpl> impl)
      : impl_(std::move(impl)) {}

  void Run() { impl_->Run(); }
  void Shutdown() { impl_->Shutdown(); }
  // Cancels every pending operation (timers end with CANCELLED).
  void CancelAll() { impl_->CancelAll(); }

  // Satisfied with `deadline` when it passes, or CANCELLED.
  future<StatusOr<std::chrono::system_clock::time_point>> MakeDeadlineTimer(
      std::chrono::system_clock::time_point deadline) {
    return impl_->MakeDeadlineTimer(deadline);
  }

  template <typename Rep, typename Period>
  future<StatusOr<std::chrono::system_clock::time_point>> MakeRelativeTimer(
      std::chrono::duration<Rep, Period> duration) {
    return impl_->MakeRelativeTimer(internal::SaturatingNanoseconds(duration));
  }

  // Queues `functor` to run later on one of the queue's threads; it never
  // runs on the caller's thread. Functions queued after Shutdown() do not
  // run.
  template <typename Functor,
            std::enable_if_t<std::is_invocable<Functor&>::value, int> = 0>
  void RunAsync(Functor&& functor) {
    impl_->RunAsync(internal::MakeRunAsync(std::forward<Functor>(functor)));
  }

 private:
  friend std::shared_ptr<internal::CompletionQueueImpl>
  internal::GetCompletionQueueImpl(CompletionQueue const& cq);

  std::shared_ptr<internal::CompletionQueueImpl> impl_;
};

namespace internal {
inline std::shared_ptr<CompletionQueueImpl> GetCompletionQueueImpl(
    CompletionQueue const& cq) {
  return cq.impl_;
}
}  // namespace internal

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_COMPLETION_QUEUE_H_
