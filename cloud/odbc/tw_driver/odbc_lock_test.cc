// Concurrent; CI also runs this under ThreadSanitizer.
#include "cloud/odbc/tw_driver/odbc_lock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Builds one small handle tree, an environment with a connection that has a statement and an
// explicit descriptor, and offers two ways to watch a mutex from another thread.
class LockTest : public ::testing::Test {
 protected:
  LockTest()
      : connection_(&environment_),
        statement_(&connection_),
        explicit_descriptor_(kExplicitDescriptor, &connection_) {}

  // Whether `mutex` is held by someone else right now.
  static bool IsHeld(std::mutex& mutex) {
    bool locked = false;
    // The probe needs a thread of its own, because try_lock on a std::mutex the calling thread
    // already holds is undefined.
    std::thread probe([&] {
      locked = !mutex.try_lock();
      if (!locked) mutex.unlock();
    });
    // The join makes the write to `locked` visible here and keeps the captured references alive
    // until the probe is done.
    probe.join();
    return locked;
  }

  // Runs `body` on its own thread; `WaitUntilParkedOrDone` returns once that
  // thread has entered `body` and either sleeps in the kernel (waiting for a
  // lock) or has finished, so a test can check what happened while it waits.
  class Contender {
   public:
    explicit Contender(std::function<void()> body)
        : thread_([this, body = std::move(body)] {
            // The kernel's thread number is needed for the /proc path. It is stored before
            // `started_`, so a waiter that has seen `started_` reads a valid number.
            tid_ = static_cast<long>(syscall(SYS_gettid));
            started_ = true;
            body();
            done_ = true;
          }) {}
    ~Contender() {
      // A test may have called `Join` already, and joining twice throws.
      if (thread_.joinable()) thread_.join();
    }

    // True when the body finished without waiting.
    bool WaitUntilParkedOrDone() {
      while (!started_) std::this_thread::yield();
      while (!done_ && !Sleeping()) std::this_thread::yield();
      return done_;
    }
    bool done() const { return done_; }
    void Join() { thread_.join(); }

   private:
    // Reads the thread's state letter from Linux's /proc. In "123 (lock_test) S 1" the last ")" is
    // at index 14 and the letter at 16. The search runs from the end because the name in
    // parentheses may itself contain ")". When the file is gone the text is empty and the answer
    // is false, so the waiting loop then ends through `done_`.
    bool Sleeping() const {
      std::ifstream stat("/proc/self/task/" + std::to_string(tid_) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)),
                       std::istreambuf_iterator<char>());
      auto const close = text.rfind(')');
      return close != std::string::npos && close + 2 < text.size() &&
             text[close + 2] == 'S';
    }

    std::atomic<long> tid_{0};
    std::atomic<bool> started_{false};
    std::atomic<bool> done_{false};
    // Declared last, so the atomics above are initialized before the new thread starts to write
    // them.
    std::thread thread_;
  };

  // Members are built in this order and destroyed in reverse, so each parent exists before its
  // children and outlives them.
  EnvironmentHandle environment_;
  ConnectionHandle connection_;
  StatementHandle statement_;
  DescriptorHandle explicit_descriptor_;
};

TEST_F(LockTest, LocksTheHandleOrItsParent) {
  struct Case {
    const char* name;
    SQLHANDLE handle;
    SQLSMALLINT type;
    bool walk;
    bool acquired;
    std::mutex* held;  // nullptr: nothing held
  };
  // Fetched from the statement, which makes it the implicit case: freeing it has to lock the
  // statement, while the explicit descriptor leads to the connection.
  DescriptorHandle* implicit_row =
      statement_.GetImplicitDescriptor(kApplicationRowDescriptor);
  const Case cases[] = {
      {"statement", &statement_, SQL_HANDLE_STMT, false, true,
       &statement_.mutex},
      {"connection", &connection_, SQL_HANDLE_DBC, false, true,
       &connection_.mutex},
      {"environment", &environment_, SQL_HANDLE_ENV, false, true,
       &environment_.mutex},
      {"descriptor", implicit_row, SQL_HANDLE_DESC, false, true,
       &implicit_row->mutex},
      {"null handle", nullptr, SQL_HANDLE_STMT, false, true, nullptr},
      {"connection as statement", &connection_, SQL_HANDLE_STMT, false, false,
       nullptr},
      {"statement as environment", &statement_, SQL_HANDLE_ENV, false, false,
       nullptr},
      {"unknown type", &statement_, 9, false, false, nullptr},
      {"free statement: its connection", &statement_, SQL_HANDLE_STMT, true,
       true, &connection_.mutex},
      {"free connection: its environment", &connection_, SQL_HANDLE_DBC, true,
       true, &environment_.mutex},
      {"free implicit descriptor: its statement", implicit_row,
       SQL_HANDLE_DESC, true, true, &statement_.mutex},
      {"free explicit descriptor: its connection", &explicit_descriptor_,
       SQL_HANDLE_DESC, true, true, &connection_.mutex},
      {"free descriptor given as statement", &explicit_descriptor_,
       SQL_HANDLE_STMT, true, false, nullptr},
      {"free null environment", nullptr, SQL_HANDLE_ENV, true, true, nullptr},
  };
  for (const auto& c : cases) {
    {
      // The inner block ends the lock's life before the second check, so the destructor's release
      // is tested as well.
      HandleLock lock;
      EXPECT_EQ(lock.Acquire(c.handle, c.type, c.walk), c.acquired) << c.name;
      if (c.held != nullptr) {
        EXPECT_TRUE(IsHeld(*c.held)) << c.name;
      }
    }
    if (c.held != nullptr) {
      EXPECT_FALSE(IsHeld(*c.held)) << c.name << ": not released";
    }
  }
}

TEST_F(LockTest, FreeingAnEnvironmentHoldsTheProcessWideMutex) {
  HandleLock first;
  ASSERT_TRUE(first.Acquire(&environment_, SQL_HANDLE_ENV, true));
  EXPECT_TRUE(first.process_wide);
  // The environment's own mutex stays free; only the process-wide one is taken.
  EXPECT_FALSE(IsHeld(environment_.mutex));
  // A second, unrelated environment shows that the two frees meet at a mutex that belongs to
  // neither of them.
  EnvironmentHandle other;
  Contender waiter([&] {
    HandleLock second;
    second.Acquire(&other, SQL_HANDLE_ENV, true);
  });
  EXPECT_FALSE(waiter.WaitUntilParkedOrDone());
  // Has to come before `Join`: the waiter cannot finish while `first` holds the mutex.
  first.Release();
  waiter.Join();
  EXPECT_TRUE(waiter.done());
}

TEST_F(LockTest, DescriptorPairLocksBothOnceEach) {
  DescriptorHandle target(kExplicitDescriptor, &connection_);
  {
    DescriptorPairLock pair;
    ASSERT_TRUE(pair.Acquire(&explicit_descriptor_, &target));
    EXPECT_TRUE(IsHeld(explicit_descriptor_.mutex));
    EXPECT_TRUE(IsHeld(target.mutex));
  }
  EXPECT_FALSE(IsHeld(target.mutex));
  {
    DescriptorPairLock same;  // the same descriptor must not deadlock
    ASSERT_TRUE(same.Acquire(&target, &target));
    EXPECT_TRUE(IsHeld(target.mutex));
  }
  DescriptorPairLock mixed;
  // The statement fails the descriptor tag check whichever address is lower. It is the handle
  // reported, and the valid descriptor ends up unlocked in both orders.
  EXPECT_FALSE(mixed.Acquire(&explicit_descriptor_, &statement_));
  EXPECT_EQ(mixed.failed_handle(), &statement_);
  EXPECT_FALSE(IsHeld(explicit_descriptor_.mutex));
}

TEST_F(LockTest, FailureReportAppendsOnlyToLiveHandles) {
  // The type says statement but the object is a connection. The record still arrives, because the
  // object's own tag selects the mutex.
  ReportHandleLockFailure(SQL_HANDLE_STMT, &connection_, "SQLExecute");
  ASSERT_EQ(connection_.diagnostics.records.size(), 1u);
  EXPECT_EQ(connection_.diagnostics.records[0].sql_state, "HY000");

  // The statement is live, yet the environment type given with it stops the report before any
  // record is written.
  ReportHandleLockFailure(SQL_HANDLE_ENV, &statement_, "SQLGetEnvAttr");
  EXPECT_TRUE(statement_.diagnostics.records.empty());

  DescriptorHandle freed(kExplicitDescriptor, &connection_);
  // Stands in for a handle after its free: the object is still readable, but its tag no longer
  // names a kind with a mutex.
  freed.type_tag = kFreedHandleTag;
  ReportHandleLockFailure(SQL_HANDLE_DESC, &freed, "SQLGetDescField");
  EXPECT_TRUE(freed.diagnostics.records.empty());
  // There is no object to inspect afterwards; returning without a crash is the whole check.
  ReportHandleLockFailure(SQL_HANDLE_DESC, nullptr, "SQLGetDescField");
}

TEST_F(LockTest, CallsOnOneHandleRunOneAfterTheOther) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Plain ints on purpose: only the statement's lock keeps the threads apart, so a lock that
  // failed to exclude would be a data race for ThreadSanitizer to report.
  int inside = 0;
  int most_inside = 0;
  int total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        HandleLock lock;
        ASSERT_TRUE(lock.Acquire(&statement_, SQL_HANDLE_STMT, false));
        ++inside;
        // Exceeds 1 only when two threads are between the increment and the decrement together.
        // With exclusion it stays 1, and `total` reaches 4 * 200 = 800 with no update lost.
        most_inside = std::max(most_inside, inside);
        ++total;
        --inside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(most_inside, 1);
  EXPECT_EQ(total, kThreads * kRounds);
}

TEST_F(LockTest, FailureReportWaitsForTheHandlesOwnLock) {
  HandleLock busy;
  ASSERT_TRUE(busy.Acquire(&connection_, SQL_HANDLE_DBC, false));
  Contender reporter([&] {
    ReportHandleLockFailure(SQL_HANDLE_STMT, &connection_, "SQLFetch");
  });
  EXPECT_FALSE(reporter.WaitUntilParkedOrDone());
  // Runs while the reporter is parked. Had the reporter not waited, its record would be erased
  // here and the final count would be 0 instead of 1.
  connection_.diagnostics.Clear();  // the lock holder's own work
  busy.Release();
  reporter.Join();
  EXPECT_EQ(connection_.diagnostics.records.size(), 1u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
