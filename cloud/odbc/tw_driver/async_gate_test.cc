// Asynchronous execution through the exported frames: while a task is
// pending only its poll, SQLCancel, the diagnostic functions, switching
// asynchronous execution and freeing reach the statement; every other call
// answers "HY010". After a canceled poll the next call waits for the task.
// CI also runs this under ThreadSanitizer.
#include <sql.h>
#include <sqlext.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"
#include "testing/driver/fake_tw_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using Frames = ExportFrames<DriverWorkers>;

class AsyncGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment_),
              SQL_SUCCESS);
    ASSERT_EQ(
        Frames::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_),
        SQL_SUCCESS);
    auto* connection = static_cast<ConnectionHandle*>(connection_);
    connection->connected = true;
    connection->dsn_configuration.Catalog = "p";
    fake_ = std::make_shared<testing::FakeTWClient>();
    connection->client = fake_;
    fake_->post_query().SetHandler([this](const testing::FakeTWCall&) {
      std::unique_lock<std::mutex> lock(mu_);
      started_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      tw::PostQueryResults answer;
      answer.job_complete = true;
      answer.statement_type = "SELECT";
      tw::TableFieldSchema field;
      field.name = "n";
      field.type = "INT64";
      answer.schema.fields = {field};
      return answer;
    });
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_),
              SQL_SUCCESS);
  }
  void TearDown() override {
    Release();
    if (statement_ != nullptr) {
      EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_STMT, statement_),
                SQL_SUCCESS);
    }
    static_cast<ConnectionHandle*>(connection_)->connected = false;
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment_), SQL_SUCCESS);
  }
  SQLRETURN Async(bool on) {
    return Frames::SQLSetStmtAttr(
        statement_, SQL_ATTR_ASYNC_ENABLE,
        reinterpret_cast<SQLPOINTER>(on ? SQL_ASYNC_ENABLE_ON
                                        : SQL_ASYNC_ENABLE_OFF),
        0);
  }
  SQLRETURN ExecDirect() {
    SQLCHAR text[] = "SELECT n FROM t";
    return Frames::SQLExecDirect(statement_, text, SQL_NTS);
  }
  // Returns once the task's query has reached the service.
  void AwaitQuery() {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [this] { return started_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    changed_.notify_all();
  }
  std::string FirstState() {
    SQLCHAR state[6] = {};
    SQLCHAR message[256];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (Frames::SQLGetDiagRec(SQL_HANDLE_STMT, statement_, 1, state, &native,
                              message, sizeof message,
                              &length) != SQL_SUCCESS) {
      return "";
    }
    return reinterpret_cast<char*>(state);
  }

  SQLHANDLE environment_ = nullptr;
  SQLHANDLE connection_ = nullptr;
  SQLHANDLE statement_ = nullptr;
  std::shared_ptr<testing::FakeTWClient> fake_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
};

TEST_F(AsyncGateTest, ThreadSanitizerOtherCallsWaitTheirTurn) {
  ASSERT_EQ(Async(true), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(), SQL_STILL_EXECUTING);
  AwaitQuery();
  SQLSMALLINT columns = -1;
  EXPECT_EQ(Frames::SQLNumResultCols(statement_, &columns), SQL_ERROR);
  EXPECT_EQ(FirstState(), "HY010");
  EXPECT_EQ(columns, -1);
  EXPECT_EQ(Frames::SQLSetStmtAttr(statement_, SQL_ATTR_MAX_ROWS,
                                   reinterpret_cast<SQLPOINTER>(5), 0),
            SQL_ERROR);
  EXPECT_EQ(FirstState(), "HY010");
  EXPECT_EQ(Frames::SQLFreeStmt(statement_, SQL_CLOSE), SQL_ERROR);
  EXPECT_EQ(ExecDirect(), SQL_STILL_EXECUTING);
  // Switched off, the next poll waits for the task.
  ASSERT_EQ(Async(false), SQL_SUCCESS);
  Release();
  EXPECT_EQ(ExecDirect(), SQL_SUCCESS);
  EXPECT_EQ(Frames::SQLNumResultCols(statement_, &columns), SQL_SUCCESS);
  EXPECT_EQ(columns, 1);
}

// SQLCancel while the query is at the service, whose answer then comes
// anyway: the polls say the call is still running until the task has ended,
// and then show the query's own outcome (it ran; a cancel would hide that).
TEST_F(AsyncGateTest, ThreadSanitizerCanceledTaskShowsTheOutcomeItReached) {
  ASSERT_EQ(Async(true), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(), SQL_STILL_EXECUTING);
  AwaitQuery();
  EXPECT_EQ(Frames::SQLCancel(statement_), SQL_SUCCESS);
  EXPECT_EQ(ExecDirect(), SQL_STILL_EXECUTING);
  SQLSMALLINT columns = -1;
  EXPECT_EQ(Frames::SQLNumResultCols(statement_, &columns), SQL_ERROR);
  EXPECT_EQ(FirstState(), "HY010");
  Release();
  static_cast<StatementHandle*>(statement_)->exec_direct_task.Wait();
  EXPECT_EQ(ExecDirect(), SQL_SUCCESS);
  EXPECT_EQ(Frames::SQLNumResultCols(statement_, &columns), SQL_SUCCESS);
  EXPECT_EQ(columns, 1);
}

TEST_F(AsyncGateTest, ThreadSanitizerFreeingCancelsAndWaits) {
  ASSERT_EQ(Async(true), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect(), SQL_STILL_EXECUTING);
  AwaitQuery();
  Release();
  EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_STMT, statement_), SQL_SUCCESS);
  statement_ = nullptr;
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
