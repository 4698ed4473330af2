// Runs one task per item on threads of its own, at most a fixed number at
// a time (a sliding window), and stops starting tasks at the first failure.
//
// Each task gets its own copy of the item and of the task function; what
// the function shares between tasks (a client, compiled matchers) must be
// safe to read from several threads. The caller's thread runs the window:
// it starts tasks while fewer than the limit run, otherwise it sleeps until
// any running task signals its end and collects that one. Tasks never touch
// the caller's handles.
//
// On success the results come back in item order whatever the order in
// which tasks ended. The failure returned is the first one collected; once
// it is set no task starts, the tasks still running are waited for and
// their outcomes are dropped. A task that throws, or one that cannot be
// started, fails its item with "HY000" and the exception's text; no
// exception leaves `ExecuteParallelTasks`. The window is at most
// `kMaxParallelTasks` and the number of items, whatever limit is asked for
// (MaxThreads takes up to 2147483647). The tasks are the process's owned
// threads (cloud/internal/process_threads.h).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PARALLEL_TASKS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PARALLEL_TASKS_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cloud/internal/process_threads.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The most tasks that run at once. They wait on the service, not on the
// cores: more at once than the connections a client keeps (at most 64)
// would only open more connections and threads.
inline constexpr std::size_t kMaxParallelTasks = 64;

namespace parallel_tasks_internal {

// The window for `limit` over `items` items: 1 to `kMaxParallelTasks`.
inline std::size_t WindowFor(std::int32_t limit, std::size_t items) {
  std::size_t window = limit <= 0 ? 1 : static_cast<std::size_t>(limit);
  if (window > kMaxParallelTasks) window = kMaxParallelTasks;
  if (window > items && items > 0) window = items;
  return window;
}

inline odbc_internal::StatusRecord TaskFailure(const char* what) {
  return odbc_internal::StatusRecord("HY000", what == nullptr ? "" : what);
}

// The outcome of one task, never an exception.
template <typename Outcome, typename Task, typename Item>
Outcome RunGuarded(Task& task, const Item& item) {
  try {
    Outcome outcome = task(item);
    if (!outcome.ok() && outcome.record_or_success().IsEmpty()) {
      return Outcome(odbc_internal::StatusRecord("HY000", "Task gave no result"));
    }
    return outcome;
  } catch (const std::exception& error) {
    return Outcome(TaskFailure(error.what()));
  } catch (...) {
    return Outcome(TaskFailure("Unknown failure in a parallel task"));
  }
}

}  // namespace parallel_tasks_internal

// `task` is called as task(const Item&) and returns a StatusRecordOr<R>.
// A limit of 0 or below counts as 1; one above `kMaxParallelTasks` as that.
template <typename Item, typename Task,
          typename Outcome = std::invoke_result_t<Task&, const Item&>>
odbc_internal::StatusRecordOr<std::vector<typename Outcome::value_type>>
ExecuteParallelTasks(std::int32_t limit, const std::vector<Item>& items,
                     const Task& task) {
  using Result = typename Outcome::value_type;
  using Results = std::vector<Result>;
  const std::size_t window = parallel_tasks_internal::WindowFor(limit, items.size());

  // Shared with the task threads: each writes only its own slot, then
  // reports its index under the lock. `finished` never reallocates.
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::optional<Outcome>> outcomes;
    std::vector<std::size_t> finished;
  };
  std::shared_ptr<Shared> shared;
  std::vector<internal::OwnedThread> threads;
  try {
    shared = std::make_shared<Shared>();
    shared->outcomes.resize(items.size());
    shared->finished.reserve(items.size());
    threads.resize(items.size());
  } catch (const std::exception& error) {
    return parallel_tasks_internal::TaskFailure(error.what());
  }

  std::optional<odbc_internal::StatusRecord> first_error;
  std::size_t in_flight = 0;
  std::size_t collected = 0;  // index into `finished`
  const auto take = [&](std::size_t index) {
    Outcome& outcome = *shared->outcomes[index];
    if (!first_error && !outcome.ok()) {
      first_error = outcome.record_or_success();
    }
  };
  const auto collect_one = [&]() {
    std::size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(shared->mu);
      shared->cv.wait(lock,
                      [&] { return collected < shared->finished.size(); });
      index = shared->finished[collected++];
    }
    threads[index].join();
    --in_flight;
    take(index);
  };

  for (std::size_t i = 0; i < items.size(); ++i) {
    while (in_flight >= window) collect_one();
    if (first_error) break;
    try {
      threads[i] = internal::ProcessThreads::Start(
          [shared, i, task_copy = task, item = items[i]]() mutable {
            Outcome outcome =
                parallel_tasks_internal::RunGuarded<Outcome>(task_copy, item);
            std::lock_guard<std::mutex> lock(shared->mu);
            shared->outcomes[i].emplace(std::move(outcome));
            shared->finished.push_back(i);
            shared->cv.notify_one();
          });
      ++in_flight;
    } catch (const std::exception& error) {
      // The task could not start (or its copies could not be made).
      shared->outcomes[i].emplace(
          parallel_tasks_internal::TaskFailure(error.what()));
      take(i);
    }
  }
  while (in_flight > 0) collect_one();

  if (first_error) return *first_error;
  try {
    Results results;
    results.reserve(items.size());
    for (auto& outcome : shared->outcomes) {
      results.push_back(std::move(*outcome).value());
    }
    return results;
  } catch (const std::exception& error) {
    return parallel_tasks_internal::TaskFailure(error.what());
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PARALLEL_TASKS_H_
