// Executing through the unixODBC Driver Manager against the local service
// fake: parameters described after a prepare, data at execution in pieces
// and as NULL, the row count of an UPDATE, asynchronous polling, SQLCancel
// from a second thread on a job the fake holds, the query time-out,
// parameter arrays with a failing set, a script's results one after the
// other, and manual commit on a session.
// Each case runs through the narrow and the wide entry points.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::ToUtf16;

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::DriverManagerLock;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

// No Driver Manager lock around calls: SQLCancel must reach the driver
// while another thread's call runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_execute_e2e_XXXXXX", "demo-project", "demo",
                        DriverManagerLock::kOff));

// POSTs `body` to one of the fake's loopback control routes; the answer.
std::string PostToFake(const std::string& route, const std::string& body) {
  return ::korvel::cloud::odbc_e2e::PostToFake(FakeEnvironment::setup_, route,
                                               body);
}

// Whether the driver asked for a job's results within 30 s, read from the
// fake's request record as the calls arrive.
bool WaitForPoll() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    const nlohmann::json record =
        RequestRecord(FakeEnvironment::setup_.endpoints.http);
    for (const auto& request : record["requests"]) {
      if (request["endpoint"] == "jobs.getQueryResults") return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct Form {
  const char* name;
  bool wide;

  SQLRETURN Prepare(SQLHSTMT statement, const std::string& text) const {
    if (!wide) {
      std::string copy = text;
      return SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(&copy[0]),
                        SQL_NTS);
    }
    std::u16string wide_text = ToUtf16(text);
    return SQLPrepareW(statement, reinterpret_cast<SQLWCHAR*>(&wide_text[0]),
                       SQL_NTS);
  }
  SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text) const {
    return ::korvel::cloud::odbc_e2e::ExecDirect(statement, text, wide);
  }
  std::string FirstState(SQLHSTMT statement) const {
    return ::korvel::cloud::odbc_e2e::FirstState(SQL_HANDLE_STMT, statement);
  }
};

const Form kForms[] = {{"narrow", false}, {"wide", true}};

class ExecuteE2eTest : public ConnectedStatementTest<> {
 protected:
  // The first column of the only row, as text (empty for NULL, "<none>"
  // without a row).
  // With `close` the cursor is closed after it (which also drops the
  // results still pending).
  std::string OnlyValue(bool* is_null = nullptr, bool close = true) {
    if (SQLFetch(statement_) != SQL_SUCCESS) return "<none>";
    char value[256] = {};
    SQLLEN length = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(
        SQLGetData(statement_, 1, SQL_C_CHAR, value, sizeof value, &length)));
    if (is_null != nullptr) *is_null = length == SQL_NULL_DATA;
    EXPECT_EQ(SQLFetch(statement_), SQL_NO_DATA);
    if (close) SQLCloseCursor(statement_);
    return length == SQL_NULL_DATA ? "" : value;
  }
};

TEST_F(ExecuteE2eTest, PreparedParametersAreDescribed) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_EQ(form.Prepare(statement_,
                           "SELECT name FROM `shop.customers` WHERE "
                           "customer_id = ?"),
              SQL_SUCCESS)
        << form.FirstState(statement_);
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLNumParams(statement_, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 1);
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeParam(statement_, 1, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(type, SQL_BIGINT);
    SQLBIGINT id = 2;
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                               SQL_BIGINT, 0, 0, &id, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(statement_)))
        << form.FirstState(statement_);
    EXPECT_EQ(OnlyValue(), "Grace Hopper");
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  }
}

TEST_F(ExecuteE2eTest, DataAtExecutionInPiecesAndNull) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_EQ(form.Prepare(statement_,
                           "SELECT customer_id FROM `shop.customers` WHERE "
                           "name = ?"),
              SQL_SUCCESS)
        << form.FirstState(statement_);
    SQLLEN at_exec = SQL_DATA_AT_EXEC;
    char token[] = "name";
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_VARCHAR, 64, 0, token, 0, &at_exec),
              SQL_SUCCESS);
    for (const bool null_piece : {false, true}) {
      SCOPED_TRACE(null_piece ? "NULL piece" : "two pieces");
      ASSERT_EQ(SQLExecute(statement_), SQL_NEED_DATA);
      SQLPOINTER which = nullptr;
      ASSERT_EQ(SQLParamData(statement_, &which), SQL_NEED_DATA);
      EXPECT_EQ(which, token);
      if (null_piece) {
        ASSERT_EQ(SQLPutData(statement_, nullptr, SQL_NULL_DATA), SQL_SUCCESS);
      } else {
        char first[] = "Grace ";
        char second[] = "Hopper";
        ASSERT_EQ(SQLPutData(statement_, first, SQL_NTS), SQL_SUCCESS);
        ASSERT_EQ(SQLPutData(statement_, second, 6), SQL_SUCCESS);
      }
      ASSERT_TRUE(SQL_SUCCEEDED(SQLParamData(statement_, &which)))
          << form.FirstState(statement_);
      // NULL equals no name: no row.
      EXPECT_EQ(OnlyValue(), null_piece ? "<none>" : "2");
      SQLCloseCursor(statement_);
    }
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  }
}

TEST_F(ExecuteE2eTest, RowCountAfterAnUpdate) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(SQL_SUCCEEDED(form.ExecDirect(
        statement_,
        "UPDATE `shop.orders` SET amount = amount WHERE customer_id = 1")))
        << form.FirstState(statement_);
    SQLLEN rows = -7;
    ASSERT_EQ(SQLRowCount(statement_, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(SQLFetch(statement_), SQL_ERROR);
    EXPECT_EQ(form.FirstState(statement_), "24000");
  }
}

TEST_F(ExecuteE2eTest, AsynchronousExecutionIsPolled) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_ASYNC_ENABLE,
                             reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_ON),
                             0),
              SQL_SUCCESS);
    const std::string text =
        "SELECT name FROM `shop.customers` WHERE customer_id = 1";
    SQLRETURN rc;
    int polls = 0;
    while ((rc = form.ExecDirect(statement_, text)) == SQL_STILL_EXECUTING) {
      ++polls;
      std::this_thread::yield();
    }
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << form.FirstState(statement_);
    EXPECT_GE(polls, 1);  // the first call started the task and returned
    EXPECT_EQ(OnlyValue(), "Ada Lovelace");
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_ASYNC_ENABLE,
                             reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_OFF),
                             0),
              SQL_SUCCESS);
  }
}

// A job the fake holds running: SQLCancel from a second thread ends the
// blocked execution with "HY008" well within 2 seconds, and the fake saw
// the job cancelled.
TEST_F(ExecuteE2eTest, CancelFromAnotherThreadEndsAHeldJob) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    PostToFake("/_fake/reset", "{}");
    PostToFake("/_fake/knobs", R"({"hold_jobs": true})");
    std::atomic<SQLRETURN> rc{SQL_SUCCESS};
    std::thread executing([&] {
      rc = form.ExecDirect(statement_, "SELECT 1 AS one");
    });
    const std::string held =
        PostToFake("/_fake/wait_held", R"({"count": 1, "timeout_ms": 30000})");
    EXPECT_THAT(held, ::testing::HasSubstr("\"held\""));
    // The job is held once the fake has it; the driver knows its id once
    // it polls for the result. Only then can the cancel reach the job.
    ASSERT_TRUE(WaitForPoll());
    const auto cancelled_at = std::chrono::steady_clock::now();
    EXPECT_EQ(SQLCancel(statement_), SQL_SUCCESS);
    executing.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at,
              std::chrono::seconds(2));
    EXPECT_EQ(rc.load(), SQL_ERROR);
    EXPECT_EQ(form.FirstState(statement_), "HY008");
    int cancels = 0;
    const nlohmann::json record =
        RequestRecord(FakeEnvironment::setup_.endpoints.http);
    for (const auto& request : record["requests"]) {
      const std::string target = request["target"];
      cancels += target.find(":cancel") != std::string::npos ||
                         target.find("/cancel") != std::string::npos
                     ? 1
                     : 0;
    }
    EXPECT_EQ(cancels, 1) << record.dump();
    PostToFake("/_fake/reset", "{}");
  }
}

TEST_F(ExecuteE2eTest, QueryTimeoutOnAHeldJob) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    PostToFake("/_fake/knobs", R"({"hold_jobs": true})");
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_QUERY_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(1), 0),
              SQL_SUCCESS);
    EXPECT_EQ(form.ExecDirect(statement_, "SELECT 2 AS two"), SQL_ERROR);
    EXPECT_EQ(form.FirstState(statement_), "HYT00");
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_QUERY_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(0), 0),
              SQL_SUCCESS);
    PostToFake("/_fake/reset", "{}");
  }
}

// Three parameter sets, the second failing (its text is no number):
// statuses success, error, success and "01S01" for the failed set. The
// ";" after the tuple keeps the INSERT one request per set (a plain
// INSERT ... VALUES runs as one statement per batch,
// insert_batches_e2e_test.cc).
TEST_F(ExecuteE2eTest, ParameterArrayWithAFailingSet) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const int base = form.wide ? 300 : 200;
    SQLCHAR ids[3][8];
    SQLLEN lengths[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    std::snprintf(reinterpret_cast<char*>(ids[0]), 8, "%d", base);
    std::snprintf(reinterpret_cast<char*>(ids[1]), 8, "x%d", base);
    std::snprintf(reinterpret_cast<char*>(ids[2]), 8, "%d", base + 1);
    SQLUSMALLINT statuses[3] = {99, 99, 99};
    SQLULEN processed = 0;
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE,
                             reinterpret_cast<SQLPOINTER>(3), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_STATUS_PTR, statuses,
                             0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMS_PROCESSED_PTR,
                             &processed, 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_BIGINT, 0, 0, ids, sizeof ids[0], lengths),
              SQL_SUCCESS);
    const SQLRETURN rc = form.ExecDirect(
        statement_,
        "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
        "VALUES (?, 1, NUMERIC '1.00', '2024-01-01');");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO) << form.FirstState(statement_);
    EXPECT_EQ(statuses[0], SQL_PARAM_SUCCESS);
    EXPECT_EQ(statuses[1], SQL_PARAM_ERROR);
    EXPECT_EQ(statuses[2], SQL_PARAM_SUCCESS);
    EXPECT_EQ(processed, 3u);
    bool found = false;
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLCHAR message[512];
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1;
         SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, statement_, i, state,
                                     &native, message, sizeof message,
                                     &length));
         ++i) {
      found = found || std::string(reinterpret_cast<char*>(state)) == "01S01";
    }
    EXPECT_TRUE(found);
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE,
                             reinterpret_cast<SQLPOINTER>(1), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr,
                             0),
              SQL_SUCCESS);
  }
}

// A script: a SELECT, an UPDATE and a SELECT, reached one after the other.
TEST_F(ExecuteE2eTest, MoreResultsOverSelectUpdateSelect) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(SQL_SUCCEEDED(form.ExecDirect(
        statement_,
        "SELECT 1 AS a; UPDATE `shop.orders` SET amount = amount WHERE "
        "order_id = 100; SELECT 2 AS b")))
        << form.FirstState(statement_);
    EXPECT_EQ(OnlyValue(nullptr, /*close=*/false), "1");
    ASSERT_EQ(SQLMoreResults(statement_), SQL_SUCCESS)
        << form.FirstState(statement_);
    SQLLEN rows = -7;
    ASSERT_EQ(SQLRowCount(statement_, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 1);
    ASSERT_EQ(SQLMoreResults(statement_), SQL_SUCCESS)
        << form.FirstState(statement_);
    EXPECT_EQ(OnlyValue(nullptr, /*close=*/false), "2");
    EXPECT_EQ(SQLMoreResults(statement_), SQL_NO_DATA);
  }
}

// Manual commit on a session: a ROLLBACK removes the inserted row, and
// disconnecting with a transaction open is refused with "25000".
TEST_F(ExecuteE2eTest, ManualCommitWithASession) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc), SQL_SUCCESS);
    SQLCHAR in[] = "DSN=TarnwellFake;EnableSession=1";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, in, SQL_NTS,
                                               nullptr, 0, nullptr,
                                               SQL_DRIVER_NOPROMPT)));
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                0),
              SQL_SUCCESS);
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQL_SUCCESS);
    const std::string id = form.wide ? "9002" : "9001";
    const std::string count_it =
        "SELECT COUNT(*) FROM `shop.customers` WHERE customer_id = " + id;
    const auto count = [&]() {
      EXPECT_TRUE(SQL_SUCCEEDED(form.ExecDirect(statement, count_it)))
          << form.FirstState(statement);
      char value[32] = {};
      SQLLEN length = 0;
      EXPECT_EQ(SQLFetch(statement), SQL_SUCCESS);
      SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof value, &length);
      SQLCloseCursor(statement);
      return std::string(value);
    };
    const std::string insert = "INSERT INTO `shop.customers` VALUES (" + id +
                               ", 'Temporary', NULL, NULL)";
    ASSERT_TRUE(SQL_SUCCEEDED(form.ExecDirect(statement, insert)))
        << form.FirstState(statement);
    EXPECT_EQ(count(), "1");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(count(), "0");
    ASSERT_TRUE(SQL_SUCCEEDED(form.ExecDirect(statement, insert)));
    EXPECT_EQ(SQLDisconnect(dbc), SQL_ERROR);
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512];
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, message,
                  sizeof message, &length);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "25000");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
}

}  // namespace
