// One piece of work running on a thread of its own, whose result a caller
// can test for without waiting, wait for, or drop.
//
// The work gets a token that `Cancel` sets; work that polls a service
// checks it each turn and ends soon after (the process's exit cancels every
// call the work makes). Dropping the task (destroying or replacing the
// object) never waits: the thread finishes on its own and its result is
// discarded. `Wait` and `get` block until the work ends.
//
//   auto task = AsyncTask<StatusRecord>::Start(
//       [](const CancelToken& cancelled) { return Work(cancelled); },
//       [] { return StatusRecord("HY000", "Internal error"); });
//   while (!task.ready()) { ... }
//   StatusRecord outcome = task.get();
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ASYNC_TASK_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ASYNC_TASK_H_

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "cloud/internal/process_threads.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Set once the work should stop; shared between a task and its work.
class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  bool cancelled() const { return flag_->load(); }
  void Cancel() const { flag_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

template <typename T>
class AsyncTask {
 public:
  using Body = std::function<T(const CancelToken&)>;

  AsyncTask() = default;
  AsyncTask(AsyncTask&&) noexcept = default;
  AsyncTask& operator=(AsyncTask&&) noexcept = default;
  AsyncTask(const AsyncTask&) = delete;
  AsyncTask& operator=(const AsyncTask&) = delete;

  // Runs `body` on a new thread. When the body throws, or no thread can be
  // started, the result is `failure()`.
  static AsyncTask Start(Body body, std::function<T()> failure) {
    AsyncTask task;
    task.state_ = std::make_shared<State>();
    std::shared_ptr<State> state = task.state_;
    try {
      internal::ProcessThreads::StartDetached(
          [state, body = std::move(body), failure]() mutable {
            std::optional<T> result;
            try {
              result.emplace(body(state->token));
            } catch (...) {
              result.emplace(failure());
            }
            state->Finish(std::move(*result));
          });
    } catch (const std::system_error&) {
      state->Finish(failure());
    }
    return task;
  }

  bool valid() const { return state_ != nullptr; }
  // Whether the work has ended (never waits). False for an empty task.
  bool ready() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->done;
  }
  // Waits for the work and hands its result over; the task is then empty.
  T get() {
    std::shared_ptr<State> state = std::move(state_);
    std::unique_lock<std::mutex> lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done; });
    return std::move(*state->result);
  }
  // Waits for the work to end; the result stays.
  void Wait() const {
    if (!state_) return;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->finished.wait(lock, [&] { return state_->done; });
  }
  void Cancel() const {
    if (state_) state_->token.Cancel();
  }
  bool cancelled() const { return state_ && state_->token.cancelled(); }

 private:
  struct State {
    void Finish(T value) {
      std::lock_guard<std::mutex> lock(mutex);
      result.emplace(std::move(value));
      done = true;
      finished.notify_all();
    }
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<T> result;
    bool done = false;
    CancelToken token;
  };
  std::shared_ptr<State> state_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ASYNC_TASK_H_
