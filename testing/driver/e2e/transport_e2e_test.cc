// The transport's limits through the unixODBC Driver Manager against the
// local service fake: an answer whose body never ends fails the statement
// with a message naming the limit, once, without a retry, and the process
// does not grow past the limit.
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::testing::HasSubstr;

class FakeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(setup_.Start("/tmp/tw_transport_e2e_XXXXXX", "demo-project"),
              "");
  }
  void TearDown() override { EXPECT_TRUE(setup_.Stop()); }

  static FakeSetup setup_;
};

FakeSetup FakeEnvironment::setup_;

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeEnvironment);

std::string const& FakeHttp() { return FakeEnvironment::setup_.endpoints.http; }

struct Diagnostic {
  std::string state;
  std::string message;
};

Diagnostic FirstDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLCHAR message[1024] = {};
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message,
                                   sizeof message, &length))) {
    return {};
  }
  return {reinterpret_cast<char*>(state), reinterpret_cast<char*>(message)};
}

int CallsTo(const std::string& endpoint) {
  auto record = RequestRecord(FakeHttp());
  int count = 0;
  for (const auto& r : record["requests"]) {
    if (r.value("endpoint", std::string()) == endpoint) ++count;
  }
  return count;
}

class TransportE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PostKnob(FakeHttp(), "/_fake/reset", "{}"));
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_SUCCESS);
  }
  void TearDown() override {
    if (statement_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    PostKnob(FakeHttp(), "/_fake/reset", "{}");
  }
  SQLRETURN Connect(const std::string& text) {
    std::string copy = text;
    return SQLDriverConnect(dbc_, nullptr,
                            reinterpret_cast<SQLCHAR*>(&copy[0]), SQL_NTS,
                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  }
  SQLRETURN Execute(const std::string& text) {
    if (statement_ == SQL_NULL_HSTMT) {
      EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement_),
                SQL_SUCCESS);
    }
    std::string copy = text;
    return SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&copy[0]),
                         SQL_NTS);
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
};

TEST_F(TransportE2eTest, EndlessAnswerFailsOnceAtTheLimit) {
  ASSERT_TRUE(SQL_SUCCEEDED(Connect("DSN=TarnwellFake")));
  ASSERT_TRUE(PostKnob(FakeHttp(), "/_fake/knobs",
                       R"({"endpoint": "jobs.query", "endless_body": true})"));
  EXPECT_EQ(Execute("SELECT id FROM `demo-project.shop.customers`"),
            SQL_ERROR);
  auto diagnostic = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
  EXPECT_EQ(diagnostic.state, "HY000");
  EXPECT_THAT(diagnostic.message, HasSubstr("larger than the limit of "
                                            "1073741824 bytes"));
  // Not taken for a transient failure: the query was posted once.
  EXPECT_EQ(CallsTo("jobs.query"), 1);
  // The body was dropped at the limit: the process never held much more
  // than one limit's worth (the bound is far above it; without the limit
  // the process grows until it is killed).
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 6L * 1024 * 1024);  // KiB

  // The connection stays usable once the service behaves.
  ASSERT_TRUE(PostKnob(FakeHttp(), "/_fake/knobs",
                       R"({"endpoint": "jobs.query", "endless_body": false})"));
  SQLFreeStmt(statement_, SQL_CLOSE);
  EXPECT_TRUE(SQL_SUCCEEDED(Execute("SELECT 1")));
}

}  // namespace
