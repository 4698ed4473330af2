// Manual-commit transactions through the unixODBC Driver Manager against
// the local service fake in its default mode, which refuses transaction
// statements outside sessions as the service does: the BEGIN opens a
// session that the connection's later statements carry, a disconnect with
// a transaction open is refused and one without forgets the session,
// SQLEndTran without a transaction sends nothing, a failed BEGIN opens
// nothing; and the pyodbc cases of pyodbc_transaction_cases.py pass under
// /usr/bin/python3.
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::CommandRun;
using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_transactions_e2e_XXXXXX", "demo-project"));

// One query or insert call as the fake recorded it: the first word of its
// text, whether it asked for a new session, the session id it carried.
using SentCall = std::tuple<std::string, bool, std::string>;

std::vector<SentCall> Sent() {
  std::vector<SentCall> calls;
  nlohmann::json record = RequestRecord(FakeEnvironment::setup_.endpoints.http);
  for (const auto& r : record["requests"]) {
    const std::string endpoint = r.value("endpoint", "");
    if (endpoint != "jobs.query" && endpoint != "jobs.insert") continue;
    const std::string query = r.value("query", "");
    calls.emplace_back(query.substr(0, query.find(' ')),
                       r.value("createSession", false),
                       r.value("sessionId", ""));
  }
  return calls;
}

bool ResetFake() {
  return PostKnob(FakeEnvironment::setup_.endpoints.http, "/_fake/reset", "{}");
}

SQLRETURN ExecDirect(SQLHSTMT statement, std::string text) {
  return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(&text[0]),
                       SQL_NTS);
}

class TransactionsE2eTest : public ConnectedStatementTest<> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ResetFake());
    ConnectedStatementTest<>::SetUp();
  }
  void TearDown() override {
    // Whatever a failed test left open, no transaction outlives it.
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    ConnectedStatementTest<>::TearDown();
  }

  SQLRETURN SetAutocommit(SQLHDBC dbc, SQLULEN value) {
    return SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(value), 0);
  }

  SQLRETURN Connect(SQLHDBC dbc) {
    SQLCHAR dsn[] = "DSN=TarnwellFake";
    return SQLDriverConnect(dbc, nullptr, dsn, SQL_NTS, nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT);
  }

  // The committed rows of `shop.customers` with `id`, read on a
  // connection of its own in autocommit mode.
  std::string CommittedCount(int id) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    std::string value(32, '\0');
    SQLLEN length = 0;
    if (SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc) != SQL_SUCCESS ||
        !SQL_SUCCEEDED(Connect(dbc)) ||
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement) != SQL_SUCCESS ||
        !SQL_SUCCEEDED(ExecDirect(
            statement,
            "SELECT COUNT(*) FROM `shop.customers` WHERE customer_id = " +
                std::to_string(id))) ||
        SQLFetch(statement) != SQL_SUCCESS ||
        !SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_CHAR, &value[0],
                                  value.size(), &length))) {
      value = "<failed>";
    }
    value.resize(value.find('\0') == std::string::npos ? value.size()
                                                       : value.find('\0'));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return value;
  }
};

// The BEGIN opens the session the INSERT and the ROLLBACK carry. With the
// transaction open SQLDisconnect answers 25000 and changes nothing; after
// the ROLLBACK it succeeds and sends nothing, and the connection forgets
// the session: connected again, its next BEGIN asks for a new one.
TEST_F(TransactionsE2eTest, DisconnectWithATransactionOpenIsRefused) {
  ASSERT_EQ(SetAutocommit(dbc_, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(
      statement_,
      "INSERT INTO `shop.customers` VALUES (9101, 'Open', NULL, NULL)")))
      << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
  std::vector<SentCall> sent = Sent();
  ASSERT_EQ(sent.size(), 2U);
  const std::string session = std::get<2>(sent[1]);
  EXPECT_FALSE(session.empty());
  EXPECT_EQ(sent[0], SentCall("BEGIN", true, ""));
  EXPECT_EQ(sent[1], SentCall("INSERT", false, session));

  EXPECT_EQ(SQLDisconnect(dbc_), SQL_ERROR);
  const auto refused = FirstDiagnostic(SQL_HANDLE_DBC, dbc_);
  EXPECT_EQ(refused.state, "25000");
  EXPECT_THAT(refused.message,
              HasSubstr("Outstanding transactions during disconnect"));
  EXPECT_EQ(CommittedCount(9101), "0");

  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK), SQL_SUCCESS);
  EXPECT_EQ(Sent().back(), SentCall("ROLLBACK", false, session));
  ASSERT_TRUE(ResetFake());
  SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  statement_ = SQL_NULL_HSTMT;
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_EQ(CommittedCount(9101), "0");

  ASSERT_TRUE(ResetFake());
  ASSERT_TRUE(SQL_SUCCEEDED(Connect(dbc_)));
  ASSERT_EQ(SetAutocommit(dbc_, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement_), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(statement_, "SELECT 1")));
  sent = Sent();
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[0], SentCall("BEGIN", true, ""));
  EXPECT_NE(std::get<2>(sent[1]), session);
}

// Without an open transaction SQLEndTran succeeds and sends nothing, on the
// connection and on the environment, in either mode.
TEST_F(TransactionsE2eTest, EndTranWithoutATransactionSendsNothing) {
  for (SQLULEN mode : {SQL_AUTOCOMMIT_ON, SQL_AUTOCOMMIT_OFF}) {
    ASSERT_EQ(SetAutocommit(dbc_, mode), SQL_SUCCESS);
    for (SQLSMALLINT completion : {SQL_COMMIT, SQL_ROLLBACK}) {
      EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion), SQL_SUCCESS);
      EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, env_, completion), SQL_SUCCESS);
    }
  }
  EXPECT_THAT(Sent(), IsEmpty());
  // The Driver Manager frees the statement with the disconnect: the
  // fixture must not free it again.
  SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  statement_ = SQL_NULL_HSTMT;
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
}

// A refused BEGIN fails the statement with the service's message and
// leaves neither a transaction nor a session: the disconnect succeeds, and
// the next statement's BEGIN asks for a session again.
TEST_F(TransactionsE2eTest, AFailedBeginOpensNothing) {
  ASSERT_EQ(SetAutocommit(dbc_, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
  ASSERT_TRUE(PostKnob(FakeEnvironment::setup_.endpoints.http, "/_fake/knobs",
                       R"({"endpoint": "jobs.query", "fail": {"count": 1,)"
                       R"( "status": 400, "message": "No session today"}})"));
  EXPECT_EQ(ExecDirect(statement_, "SELECT 1"), SQL_ERROR);
  const auto failed = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
  EXPECT_EQ(failed.state, "42000");
  EXPECT_THAT(failed.message, HasSubstr("No session today"));
  // The one call sent (refused before the fake read its body).
  EXPECT_EQ(Sent().size(), 1U);

  ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(statement_, "SELECT 1")))
      << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
  const std::vector<SentCall> sent = Sent();
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(sent[1], SentCall("BEGIN", true, ""));
  EXPECT_EQ(std::get<0>(sent[2]), "SELECT");
  EXPECT_FALSE(std::get<2>(sent[2]).empty());
  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_SUCCESS);

  // The failed BEGIN alone leaves nothing open either.
  SQLHDBC other = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &other), SQL_SUCCESS);
  ASSERT_TRUE(SQL_SUCCEEDED(Connect(other)));
  ASSERT_EQ(SetAutocommit(other, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, other, &statement), SQL_SUCCESS);
  ASSERT_TRUE(PostKnob(FakeEnvironment::setup_.endpoints.http, "/_fake/knobs",
                       R"({"endpoint": "jobs.query", "fail": {"count": 1,)"
                       R"( "status": 400}})"));
  EXPECT_EQ(ExecDirect(statement, "SELECT 1"), SQL_ERROR);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  EXPECT_EQ(SQLDisconnect(other), SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_DBC, other);
}

// The service loses the session of an open transaction (as when it
// expires): the statements that follow fail with "Session not found". A
// ROLLBACK then ends the transaction with a warning that the service had
// already discarded it, and the next statement opens a new session; a
// COMMIT fails, saying that the changes were not stored, and ends it too;
// setting autocommit back on ends it with the warning. Each time the
// connection then disconnects, or goes on.
TEST_F(TransactionsE2eTest, ATransactionWhoseSessionTheServiceLost) {
  const std::string& fake = FakeEnvironment::setup_.endpoints.http;
  struct Case {
    const char* name;
    int id;
    // How the transaction ends: SQL_ROLLBACK, SQL_COMMIT, or -1 for
    // autocommit on.
    int end;
    SQLRETURN rc;
    const char* state;
    const char* says;
  };
  const Case cases[] = {
      // The Driver Manager asks the driver for its cursor behaviour after
      // a successful SQLEndTran, which clears the warning's record before
      // the application can read it (transactions_test.cc reads it).
      {"rollback", 9301, SQL_ROLLBACK, SQL_SUCCESS_WITH_INFO, nullptr, ""},
      {"commit", 9302, SQL_COMMIT, SQL_ERROR, "25S03",
       "changes were not stored"},
      {"autocommit on", 9303, -1, SQL_SUCCESS_WITH_INFO, "01000",
       "changes were not stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetAutocommit(dbc_, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(
        statement_, "INSERT INTO `shop.customers` VALUES (" +
                        std::to_string(c.id) + ", 'Lost', NULL, NULL)")))
        << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
    ASSERT_TRUE(PostKnob(fake, "/_fake/drop_sessions", "{}"));
    EXPECT_EQ(ExecDirect(statement_, "INSERT INTO `shop.customers` VALUES (" +
                                         std::to_string(c.id + 50) +
                                         ", 'Lost', NULL, NULL)"),
              SQL_ERROR);
    EXPECT_THAT(FirstDiagnostic(SQL_HANDLE_STMT, statement_).message,
                HasSubstr("Session not found"));

    SQLRETURN rc = SQL_ERROR;
    if (c.end == -1) {
      rc = SetAutocommit(dbc_, SQL_AUTOCOMMIT_ON);
    } else {
      rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, static_cast<SQLSMALLINT>(c.end));
    }
    EXPECT_EQ(rc, c.rc);
    if (c.state != nullptr) {
      const auto ended = FirstDiagnostic(SQL_HANDLE_DBC, dbc_);
      EXPECT_EQ(ended.state, c.state);
      EXPECT_THAT(ended.message, HasSubstr(c.says));
    }
    EXPECT_EQ(CommittedCount(c.id), "0");

    // The connection goes on in a new session.
    ASSERT_TRUE(ResetFake());
    ASSERT_EQ(SetAutocommit(dbc_, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(statement_, "SELECT 1")))
        << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
    SQLFreeStmt(statement_, SQL_CLOSE);
    const std::vector<SentCall> sent = Sent();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0], SentCall("BEGIN", true, ""));
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK), SQL_SUCCESS);
  }
  // And disconnects: no transaction is left.
  ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(
      statement_, "INSERT INTO `shop.customers` VALUES (9399, 'Lost', NULL, "
                  "NULL)")));
  ASSERT_TRUE(PostKnob(fake, "/_fake/drop_sessions", "{}"));
  EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_ERROR);
  SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  statement_ = SQL_NULL_HSTMT;
  EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
}

TEST(TransactionsPyodbcE2eTest, PyodbcCases) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const char* source = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  CommandRun run = ::korvel::cloud::odbc_e2e::RunCommand(
      FakeEnvironment::setup_,
      "/usr/bin/python3 '" + std::string(source) +
          "/testing/driver/e2e/pyodbc_transaction_cases.py' TarnwellFake '" +
          FakeEnvironment::setup_.endpoints.http + "'",
      "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ok close with a transaction open"));
  EXPECT_THAT(run.output, HasSubstr("ok autocommit: the row stays"));
}

}  // namespace
