// Concurrent calls through the exported frames with the driver's own
// workers; CI also runs this under ThreadSanitizer.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/odbc_lock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Frames = ExportFrames<DriverWorkers>;

class ExportConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment_),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_DBC, environment_,
                                     &connection_),
              SQL_SUCCESS);
    // Statements and explicit descriptors need a connected connection.
    static_cast<ConnectionHandle*>(connection_)->connected = true;
  }
  void TearDown() override {
    static_cast<ConnectionHandle*>(connection_)->connected = false;
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment_),
              SQL_SUCCESS);
  }

  ConnectionHandle* connection() {
    return static_cast<ConnectionHandle*>(connection_);
  }

  SQLHANDLE environment_ = nullptr;
  SQLHANDLE connection_ = nullptr;
};

// The first record's SQLSTATE read back through the wide form.
std::u16string FirstState(SQLSMALLINT type, SQLHANDLE handle) {
  SQLWCHAR state[6] = {0};
  SQLWCHAR message[256] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  Frames::SQLGetDiagRecW(type, handle, 1, state, &native, message, 256,
                         &length);
  return std::u16string(reinterpret_cast<const char16_t*>(state));
}

TEST_F(ExportConcurrencyTest, StatementsOfOneConnectionWorkWhileOthersComeAndGo) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 100;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Each worker keeps one statement busy while it also allocates and frees
  // statements and explicit descriptors on the shared connection.
  for (int t = 0; t < kWorkers; ++t) {
    threads.emplace_back([&] {
      SQLHANDLE busy = nullptr;
      if (Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &busy) !=
          SQL_SUCCESS) {
        ++failures;
        return;
      }
      std::u16string text = u"SELECT 1";
      for (int i = 0; i < kRounds; ++i) {
        if (Frames::SQLExecDirectW(busy, reinterpret_cast<SQLWCHAR*>(&text[0]),
                                   SQL_NTS) != SQL_ERROR ||
            // No service client: the query fails before any call.
            FirstState(SQL_HANDLE_STMT, busy) != u"HY000") {
          ++failures;
        }
        SQLHANDLE statement = nullptr;
        SQLHANDLE descriptor = nullptr;
        if (Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement) !=
                SQL_SUCCESS ||
            Frames::SQLAllocHandle(SQL_HANDLE_DESC, connection_,
                                   &descriptor) != SQL_SUCCESS) {
          ++failures;
          continue;
        }
        if (Frames::SQLFetch(statement) != SQL_ERROR) ++failures;
        if (Frames::SQLFreeHandle(SQL_HANDLE_DESC, descriptor) != SQL_SUCCESS ||
            Frames::SQLFreeHandle(SQL_HANDLE_STMT, statement) != SQL_SUCCESS) {
          ++failures;
        }
      }
      if (Frames::SQLFreeHandle(SQL_HANDLE_STMT, busy) != SQL_SUCCESS) {
        ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(connection()->statements.empty());
  EXPECT_TRUE(connection()->descriptors.empty());
}

TEST_F(ExportConcurrencyTest, StatementAndItsExplicitDescriptorFreedAtOnce) {
  // Freeing the statement unlinks it from the descriptor's users while the
  // descriptor's free chooses its lock; neither may see the other half-done.
  for (int round = 0; round < 50; ++round) {
    SQLHANDLE statement = nullptr;
    SQLHANDLE descriptor = nullptr;
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement),
              SQL_SUCCESS);
    ASSERT_EQ(
        Frames::SQLAllocHandle(SQL_HANDLE_DESC, connection_, &descriptor),
        SQL_SUCCESS);
    ASSERT_TRUE(static_cast<StatementHandle*>(statement)
                    ->SetDescriptorHandle(kApplicationRowDescriptor,
                                          static_cast<DescriptorHandle*>(
                                              descriptor))
                    .IsEmpty());
    SQLRETURN statement_rc = SQL_ERROR;
    SQLRETURN descriptor_rc = SQL_ERROR;
    std::thread free_statement([&] {
      statement_rc = Frames::SQLFreeHandle(SQL_HANDLE_STMT, statement);
    });
    std::thread free_descriptor([&] {
      descriptor_rc = Frames::SQLFreeHandle(SQL_HANDLE_DESC, descriptor);
    });
    free_statement.join();
    free_descriptor.join();
    EXPECT_EQ(statement_rc, SQL_SUCCESS);
    EXPECT_EQ(descriptor_rc, SQL_SUCCESS);
  }
  EXPECT_TRUE(connection()->statements.empty());
  EXPECT_TRUE(connection()->descriptors.empty());
}

// Freeing an explicit row descriptor sends its statements back to their
// implicit one under each statement's lock, while other threads work on
// those statements (reading their row descriptor and attaching and
// detaching a shared parameter descriptor, as statement calls do).
TEST_F(ExportConcurrencyTest, FreeingAnExplicitDescriptorWhileItsStatementsWork) {
  constexpr int kStatements = 2;
  constexpr int kUses = 200;
  SQLHANDLE shared_apd = nullptr;
  ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_DESC, connection_, &shared_apd),
            SQL_SUCCESS);
  SQLHANDLE statements[kStatements] = {};
  for (SQLHANDLE& statement : statements) {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement),
              SQL_SUCCESS);
  }
  for (int round = 0; round < 20; ++round) {
    SQLHANDLE ard = nullptr;
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_DESC, connection_, &ard),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLSetDescField(ard, 1, SQL_DESC_CONCISE_TYPE,
                                      reinterpret_cast<SQLPOINTER>(SQL_C_CHAR),
                                      0),
              SQL_SUCCESS);
    for (SQLHANDLE statement : statements) {
      ASSERT_EQ(SetDescriptorHandle(static_cast<StatementHandle*>(statement),
                                    SQL_ATTR_APP_ROW_DESC, ard),
                SQL_SUCCESS);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> users;
    for (SQLHANDLE handle : statements) {
      users.emplace_back([&, handle] {
        auto* statement = static_cast<StatementHandle*>(handle);
        DescriptorHandle* implicit =
            statement->GetImplicitDescriptor(kApplicationRowDescriptor);
        for (int i = 0; i < kUses; ++i) {
          HandleLock lock;
          if (!lock.Acquire(handle, SQL_HANDLE_STMT, false)) {
            ++failures;
            continue;
          }
          DescriptorHandle* row =
              statement->GetDescriptorHandle(kApplicationRowDescriptor);
          const SQLSMALLINT expected_count = row == implicit ? 0 : 1;
          if (row->header.count != expected_count) ++failures;
          if (SetDescriptorHandle(statement, SQL_ATTR_APP_PARAM_DESC,
                                  i % 2 == 0 ? shared_apd : nullptr) !=
              SQL_SUCCESS) {
            ++failures;
          }
        }
      });
    }
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DESC, ard), SQL_SUCCESS);
    for (auto& user : users) user.join();
    EXPECT_EQ(failures.load(), 0);
    for (SQLHANDLE handle : statements) {
      auto* statement = static_cast<StatementHandle*>(handle);
      EXPECT_EQ(statement->GetDescriptorHandle(kApplicationRowDescriptor),
                statement->GetImplicitDescriptor(kApplicationRowDescriptor));
    }
  }
  EXPECT_FALSE(static_cast<DescriptorHandle*>(shared_apd)->HasUsers());
  for (SQLHANDLE statement : statements) {
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_STMT, statement), SQL_SUCCESS);
  }
  EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DESC, shared_apd), SQL_SUCCESS);
}

TEST_F(ExportConcurrencyTest, LockFailureReportsDoNotRaceCallsOnTheHandle) {
  // A statement handle passed where a connection is expected fails the lock;
  // the report appends to the statement while its own calls go on.
  SQLHANDLE statement = nullptr;
  ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement),
            SQL_SUCCESS);
  std::atomic<int> failures{0};
  std::thread misuser([&] {
    for (int i = 0; i < 200; ++i) {
      if (Frames::SQLDisconnect(statement) != SQL_ERROR) ++failures;
    }
  });
  std::thread user([&] {
    for (int i = 0; i < 200; ++i) {
      if (Frames::SQLFetch(statement) != SQL_ERROR) ++failures;
    }
  });
  misuser.join();
  user.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_STMT, statement), SQL_SUCCESS);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
