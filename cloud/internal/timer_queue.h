// TimerQueue: timers without gRPC. Timers are kept ordered by deadline (and,
// for equal deadlines, by scheduling order); threads inside Service() take
// turns holding the servicing role, and the holder completes each timer's
// promise when its deadline passes. Promises are always completed with the
// queue's lock released, so continuations may schedule or cancel timers.
#ifndef KORVEL_CLOUD_INTERNAL_TIMER_QUEUE_H_
#define KORVEL_CLOUD_INTERNAL_TIMER_QUEUE_H_

#include "cloud/future.h"
#include "cloud/internal/completion_queue_impl.h"
#include "cloud/status_or.h"
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

class TimerQueue : public std::enable_shared_from_this<TimerQueue> {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static std::shared_ptr<TimerQueue> Create();

  // Satisfied with `deadline` once it has passed; CANCELLED when the timer
  // is cancelled or the queue is shut down.
  future<StatusOr<TimePoint>> Schedule(TimePoint deadline);

  // As above, and runs `function` on the thread that completes the timer,
  // whatever its result (at once on this thread after Shutdown()).
  void Schedule(TimePoint deadline, std::unique_ptr<RunAsyncBase> function);

  // Serves timers on the calling thread until Shutdown().
  void Service();

  void Shutdown();

 private:
  using Key = std::pair<TimePoint, std::uint64_t>;

  TimerQueue() = default;
  future<StatusOr<TimePoint>> ScheduleImpl(
      TimePoint deadline, std::unique_ptr<RunAsyncBase> function);
  void Cancel(Key const& key);

  std::mutex mu_;
  std::condition_variable service_cv_;
  std::condition_variable waiter_cv_;
  std::map<Key, promise<StatusOr<TimePoint>>> timers_;
  std::uint64_t sequence_ = 0;
  bool shutdown_ = false;
  bool servicing_ = false;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TIMER_QUEUE_H_
