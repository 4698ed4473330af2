// Runs again under ThreadSanitizer (label tsan). Every test synchronises on
// events the tasks signal; none waits on time.
#include "cloud/odbc/tw_driver/internal/catalog/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "absl/synchronization/notification.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<int> Items(int count) {
  std::vector<int> items(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)] = i;
  return items;
}

// Counts the tasks running at once and the highest such count.
struct Concurrency {
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  void Enter() {
    const int now = ++running;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  void Leave() { --running; }
};

TEST(ExecuteParallelTasksTest, EmptyListStartsNothing) {
  std::atomic<int> calls{0};
  auto result = ExecuteParallelTasks(
      4, std::vector<int>{}, [&calls](const int&) -> StatusRecordOr<int> {
        ++calls;
        return 0;
      });
  ASSERT_TRUE(result.ok());
  EXPECT_THAT(*result, IsEmpty());
  EXPECT_EQ(calls.load(), 0);
}

// Limits 1, 0 and -1 all run the tasks one after another, in item order.
TEST(ExecuteParallelTasksTest, LimitsOfOneAndBelowRunSequentially) {
  for (std::int32_t limit : {1, 0, -1}) {
    Concurrency concurrency;
    std::mutex mu;
    std::vector<int> order;
    auto result = ExecuteParallelTasks(
        limit, Items(6), [&](const int& item) -> StatusRecordOr<int> {
          concurrency.Enter();
          {
            std::lock_guard<std::mutex> lock(mu);
            order.push_back(item);
          }
          concurrency.Leave();
          return item * 10;
        });
    ASSERT_TRUE(result.ok()) << limit;
    EXPECT_THAT(*result, ElementsAre(0, 10, 20, 30, 40, 50)) << limit;
    EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4, 5)) << limit;
    EXPECT_EQ(concurrency.peak.load(), 1) << limit;
  }
}

// The first eight tasks hold until eight run at once; the window never
// lets a ninth in.
TEST(ExecuteParallelTasksTest, WindowOfEightPeaksAtExactlyEight) {
  Concurrency concurrency;
  absl::Notification eight_running;
  auto result = ExecuteParallelTasks(
      8, Items(20), [&](const int& item) -> StatusRecordOr<int> {
        concurrency.Enter();
        if (concurrency.peak.load() >= 8 && !eight_running.HasBeenNotified()) {
          eight_running.Notify();
        }
        if (item < 8) eight_running.WaitForNotification();
        concurrency.Leave();
        return item;
      });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->size(), 20u);
  EXPECT_EQ(concurrency.peak.load(), 8);
}

// MaxThreads takes up to 2147483647: the window stays within what the
// tasks can use, and within the items.
TEST(ExecuteParallelTasksTest, WindowIsBoundedWhateverTheLimit) {
  using parallel_tasks_internal::WindowFor;
  EXPECT_EQ(WindowFor(2147483647, 100000), kMaxParallelTasks);
  EXPECT_EQ(WindowFor(100000, 100000), kMaxParallelTasks);
  EXPECT_EQ(WindowFor(8, 100000), 8u);
  EXPECT_EQ(WindowFor(2147483647, 3), 3u);
  EXPECT_EQ(WindowFor(0, 3), 1u);

  // The first kMaxParallelTasks tasks hold until that many run at once.
  Concurrency concurrency;
  absl::Notification all_running;
  const int window = static_cast<int>(kMaxParallelTasks);
  auto result = ExecuteParallelTasks(
      2147483647, Items(window + 20), [&](const int& item) -> StatusRecordOr<int> {
        concurrency.Enter();
        if (concurrency.peak.load() >= window && !all_running.HasBeenNotified()) {
          all_running.Notify();
        }
        if (item < window) all_running.WaitForNotification();
        concurrency.Leave();
        return item;
      });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->size(), kMaxParallelTasks + 20);
  EXPECT_EQ(concurrency.peak.load(), window);
}

// A slot freed by a finished task is reused at once: C starts while A is
// still held (A waits for C's start to finish at all).
TEST(ExecuteParallelTasksTest, FinishedTaskFreesItsSlotWhileOthersRun) {
  absl::Notification c_started;
  std::atomic<bool> a_finished{false};
  std::atomic<bool> a_running_when_c_started{false};
  auto result = ExecuteParallelTasks(
      2, std::vector<std::string>{"A", "B", "C"},
      [&](const std::string& item) -> StatusRecordOr<std::string> {
        if (item == "A") {
          c_started.WaitForNotification();
          a_finished = true;
        } else if (item == "C") {
          a_running_when_c_started = !a_finished.load();
          c_started.Notify();
        }
        return item;
      });
  ASSERT_TRUE(result.ok());
  EXPECT_THAT(*result, ElementsAre("A", "B", "C"));
  EXPECT_TRUE(a_running_when_c_started.load());
}

// A fails while B is held: C never starts, and the call returns A's record
// only once B has ended. B is released only after A's thread has exited
// (a thread-local's destructor signals it), so A's end is the first one
// the window sees.
TEST(ExecuteParallelTasksTest, FirstFailureStopsStartsAndDrainsRunningTasks) {
  absl::Notification a_exited;
  struct SignalOnExit {
    absl::Notification* target = nullptr;
    ~SignalOnExit() {
      if (target != nullptr) target->Notify();
    }
  };
  std::atomic<bool> b_ended{false};
  std::atomic<bool> c_started{false};
  auto result = ExecuteParallelTasks(
      2, std::vector<std::string>{"A", "B", "C"},
      [&](const std::string& item) -> StatusRecordOr<int> {
        if (item == "A") {
          thread_local SignalOnExit on_exit;
          on_exit.target = &a_exited;
          return StatusRecord("HY000", "A failed", 500);
        }
        if (item == "B") {
          a_exited.WaitForNotification();
          b_ended = true;
          return 2;
        }
        c_started = true;
        return 3;
      });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->message, "A failed");
  EXPECT_EQ(result.record()->native_error, 500);
  EXPECT_TRUE(b_ended.load());
  EXPECT_FALSE(c_started.load());
}

TEST(ExecuteParallelTasksTest, ThrowingTaskFailsItsItemWithHY000) {
  auto result = ExecuteParallelTasks(
      3, Items(3), [](const int& item) -> StatusRecordOr<int> {
        if (item == 1) throw std::runtime_error("task broke");
        return item;
      });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->sql_state, "HY000");
  EXPECT_EQ(result.record()->message, "task broke");

  // The same for a value that is read without being there.
  auto unchecked = ExecuteParallelTasks(
      2, Items(2), [](const int&) -> StatusRecordOr<int> {
        StatusRecordOr<int> missing(StatusRecord("42000", "denied"));
        return missing.value();
      });
  ASSERT_FALSE(unchecked.ok());
  EXPECT_EQ(unchecked.record()->sql_state, "HY000");
  EXPECT_EQ(unchecked.record()->message, "denied");
}

// Item i waits for item i + 1 to end, so the tasks end in reverse order;
// the results still come in item order.
TEST(ExecuteParallelTasksTest, ResultsFollowItemOrderWhateverTheFinishOrder) {
  std::vector<absl::Notification> done(4);
  auto result = ExecuteParallelTasks(
      4, Items(4), [&done](const int& item) -> StatusRecordOr<int> {
        const auto index = static_cast<std::size_t>(item);
        if (index + 1 < done.size()) done[index + 1].WaitForNotification();
        done[index].Notify();
        return item;
      });
  ASSERT_TRUE(result.ok());
  EXPECT_THAT(*result, ElementsAre(0, 1, 2, 3));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
