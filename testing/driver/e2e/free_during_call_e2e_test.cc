// Freeing a handle while another thread is inside a call on it, through the
// unixODBC Driver Manager with its own serialisation switched off
// (Threading = 0): the free waits for the running call to return and then
// refuses with "HY010", so that neither the driver nor the Driver Manager
// touches a freed handle; once the call has returned, the free succeeds.
// The running call is a job the fake holds; the free is known to be waiting
// by the driver's log line saying so.
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::DriverManagerLock;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstState;

// The Driver Manager must not serialise: the free has to reach the
// driver while the other thread's call runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_free_during_call_e2e_XXXXXX", "demo-project",
                        "demo", DriverManagerLock::kOff));

// POSTs `body` to one of the fake's loopback control routes; the answer.
std::string PostToFake(const std::string& route, const std::string& body) {
  return ::korvel::cloud::odbc_e2e::PostToFake(FakeEnvironment::setup_, route,
                                               body);
}

// How often the driver's log holds `line`.
int LogCount(const std::string& line) {
  const std::string logs = FakeEnvironment::setup_.config.AllLogs();
  int count = 0;
  for (std::size_t at = logs.find(line); at != std::string::npos;
       at = logs.find(line, at + 1)) {
    ++count;
  }
  return count;
}

// Waits until the log holds `line` more than `before` times; the bound only
// guards against a free that never reached the driver.
bool AwaitLogLine(const std::string& line, int before) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (LogCount(line) <= before) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

class FreeDuringCallE2eTest : public ConnectedStatementTest<> {
 protected:
  void SetUp() override {
    ConnectedStatementTest<>::SetUp();
    if (HasFatalFailure()) return;
    PostToFake("/_fake/reset", "{}");
  }
  void TearDown() override {
    PostToFake("/_fake/reset", "{}");
    ConnectedStatementTest<>::TearDown();
  }
};

// What a second thread does to the statement's handles while the first is
// inside SQLExecDirect.
struct FreeCase {
  const char* name;
  std::function<SQLRETURN(SQLHDBC, SQLHSTMT)> free;
};

const FreeCase kCases[] = {
    {"SQLFreeHandle on the statement",
     [](SQLHDBC, SQLHSTMT statement) {
       return SQLFreeHandle(SQL_HANDLE_STMT, statement);
     }},
    {"SQLDisconnect of its connection",
     [](SQLHDBC dbc, SQLHSTMT) { return SQLDisconnect(dbc); }},
};

constexpr char kWaitingLine[] = "in use by another call; waiting for it";
constexpr char kRefusalLine[] = "[SQLSTATE=HY010] Function sequence error - ";

TEST_F(FreeDuringCallE2eTest, FreeWaitsForTheCallAndRefuses) {
  for (const FreeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PostToFake("/_fake/knobs", R"({"hold_jobs": true})");
    std::atomic<SQLRETURN> executed{SQL_ERROR};
    std::thread executing([&] {
      SQLCHAR text[] = "SELECT 1 AS one";
      executed = SQLExecDirect(statement_, text, SQL_NTS);
    });
    EXPECT_THAT(
        PostToFake("/_fake/wait_held", R"({"count": 1, "timeout_ms": 30000})"),
        ::testing::HasSubstr("\"held\""));
    const int waiting_before = LogCount(kWaitingLine);
    const int refusals_before = LogCount(kRefusalLine);
    std::atomic<SQLRETURN> freed{SQL_SUCCESS};
    std::thread freeing([&] { freed = c.free(dbc_, statement_); });
    const bool waited = AwaitLogLine(kWaitingLine, waiting_before);
    PostToFake("/_fake/release", "{}");
    executing.join();
    freeing.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(executed.load(), SQL_SUCCESS);
    EXPECT_EQ(freed.load(), SQL_ERROR);
    // The refusal the driver recorded on the handle. (The Driver Manager's
    // copy of it is not checked: with its serialisation off, its wrapper of
    // the returning SQLExecDirect may clear it.)
    EXPECT_EQ(LogCount(kRefusalLine), refusals_before + 1);
    // The statement and its connection are whole: they run the next query.
    PostToFake("/_fake/reset", "{}");
    SQLCloseCursor(statement_);
    SQLCHAR text[] = "SELECT 2 AS two";
    ASSERT_EQ(SQLExecDirect(statement_, text, SQL_NTS), SQL_SUCCESS)
        << FirstState(SQL_HANDLE_STMT, statement_);
    SQLINTEGER two = 0;
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS)
        << FirstState(SQL_HANDLE_STMT, statement_);
    ASSERT_EQ(SQLGetData(statement_, 1, SQL_C_SLONG, &two, 0, &indicator),
              SQL_SUCCESS);
    EXPECT_EQ(two, 2);
    ASSERT_EQ(SQLCloseCursor(statement_), SQL_SUCCESS);
    PostToFake("/_fake/reset", "{}");
  }
  // No call runs any more: the free goes through.
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, statement_), SQL_SUCCESS);
  statement_ = SQL_NULL_HSTMT;
}

}  // namespace
