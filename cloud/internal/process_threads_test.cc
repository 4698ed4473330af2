/*
 * Checks that started threads run and are released, and that the exit sequence stops waiting work
 * within its bound. Gate blocks a thread until it is opened, which orders events between threads
 * without sleeping. In the exit cases a child process calls StopAllForExit itself, folds its
 * checks into an exit status of zero or one, and leaves by _Exit, which skips exit handlers and
 * destructors.
 */
#include "cloud/internal/process_threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "cloud/internal/call_control.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// A wait a stop action ends.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    // With the predicate the order does not matter: if Open ran first, the wait returns at once.
    cv_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(ProcessThreadsTest, StartedThreadRunsAndIsJoinedOnce) {
  // A baseline rather than zero, as the registry is shared by the whole process.
  auto const before = ProcessThreads::LiveThreadCount();
  std::atomic<int> runs{0};
  OwnedThread thread = ProcessThreads::Start([&] { ++runs; });
  EXPECT_TRUE(thread.joinable());
  thread.join();
  EXPECT_FALSE(thread.joinable());
  // The first join gave up the state, so this one returns immediately.
  thread.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(ProcessThreads::LiveThreadCount(), before);
}

TEST(ProcessThreadsTest, DestroyingOrReplacingJoins) {
  std::atomic<int> runs{0};
  {
    OwnedThread first = ProcessThreads::Start([&] { ++runs; });
    // Assignment joins the first thread before taking over the second, and the scope's end joins
    // the second, so both have run without an explicit join.
    first = ProcessThreads::Start([&] { ++runs; });
  }
  EXPECT_EQ(runs.load(), 2);
}

TEST(ProcessThreadsTest, DetachedThreadsLetThemselvesGoOnceEnded) {
  auto const before = ProcessThreads::LiveThreadCount();
  Gate ended;
  ProcessThreads::StartDetached([&] { ended.Open(); });
  ended.Wait();
  // The thread lets itself go a moment after it opened the gate.
  for (int i = 0; i != 1000000 && ProcessThreads::LiveThreadCount() != before;
       ++i) {
    std::this_thread::yield();
  }
  EXPECT_EQ(ProcessThreads::LiveThreadCount(), before);
}

// The exit is one-way, so each case runs in a child process.
class ProcessExitTest : public ::testing::Test {
 protected:
  // The threadsafe style re-runs the test binary for the child rather than continuing from a fork
  // of a possibly multi-threaded process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessExitTest, StopActionsEndWaitingThreadsAndNothingStartsAfter) {
  EXPECT_EXIT(
      {
        Gate gate;
        ExitStop stop([&gate] { gate.Open(); });
        OwnedThread waiting = ProcessThreads::Start([&gate] { gate.Wait(); });
        bool const stopped = ProcessThreads::StopAllForExit(kExitStopBound);
        bool refused = false;
        try {
          // Refused before anything is registered, so the live count checked below can still be
          // zero.
          ProcessThreads::Start([] {});
        } catch (std::system_error const&) {
          refused = true;
        }
        // A registration made after the exit runs its action at once.
        bool late_ran = false;
        ExitStop late([&late_ran] { late_ran = true; });
        CallControl control;
        bool const cancelled =
            IsCallCancelled(control.Check()) && control.cancelled();
        std::_Exit(stopped && refused && late_ran && cancelled &&
                           ProcessThreads::LiveThreadCount() == 0
                       ? 0
                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessExitTest, WaitsForCallsInsideTheDriverToLeave) {
  EXPECT_EXIT(
      {
        Gate entered;
        Gate released;
        std::atomic<bool> left{false};
        ExitStop stop([&released] { released.Open(); });
        OwnedThread caller = ProcessThreads::Start([&] {
          {
            DriverCallScope in_driver;
            // Opened only once the call is counted; a scope entered after the exit began would
            // park this thread for good.
            entered.Open();
            released.Wait();
          }
          // The exit waits for the thread's body as well as for the call, so a true result implies
          // that this store has happened.
          left = true;
        });
        entered.Wait();
        bool const stopped = ProcessThreads::StopAllForExit(kExitStopBound);
        std::_Exit(stopped && left ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// No stop action is registered here: the control itself must notice the exit, within the
// one-second bound and long before its hour is up.
TEST_F(ProcessExitTest, CallControlWaitEndsAtTheExit) {
  EXPECT_EXIT(
      {
        Gate waiting;
        std::atomic<bool> cancelled{false};
        OwnedThread sleeper = ProcessThreads::Start([&] {
          CallControl control;
          waiting.Open();
          cancelled = IsCallCancelled(control.Wait(std::chrono::hours(1)));
        });
        waiting.Wait();
        bool const stopped = ProcessThreads::StopAllForExit(kExitStopBound);
        std::_Exit(stopped && cancelled ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The gate stays shut, so the thread remains counted as running, the 20 ms wait lapses and
// StopAllForExit returns false; that is the pass, hence the reversed exit codes.
TEST_F(ProcessExitTest, AThreadThatIgnoresTheStopDoesNotHoldTheExit) {
  EXPECT_EXIT(
      {
        Gate never;
        ProcessThreads::StartDetached([&never] { never.Wait(); });
        bool const stopped =
            ProcessThreads::StopAllForExit(std::chrono::milliseconds(20));
        std::_Exit(stopped ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
