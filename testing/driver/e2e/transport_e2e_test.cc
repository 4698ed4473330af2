// The transport's limits and what a user sees, through the unixODBC Driver
// Manager against the local service fake: an answer whose body never ends
// fails the statement with a message naming the limit, once, without a
// retry, and the process does not grow past the limit; isql given a bad key
// file writes nothing on its standard error (the libraries' own messages go
// to the driver's log); a connection without a project fails its first
// statement naming the keys that give one; a word where a number belongs
// refuses the connect.
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::Diagnostic;
using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::ReadFile;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::WriteFile;
using ::testing::HasSubstr;

class FakeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(setup_.Start("/tmp/tw_transport_e2e_XXXXXX", "demo-project"),
              "");
    // Data sources whose key files are broken in different ways.
    const std::string& d = setup_.dir;
    WriteFile(d + "/not_json.json", "{\"type\": \"service_account\",");
    WriteFile(d + "/no_key.json",
              R"({"type": "service_account", "client_email": "a@b.test"})");
    WriteFile(d + "/bad_key.json",
              R"({"type": "service_account", "client_email": "a@b.test",)"
              R"( "private_key": "not a key", "private_key_id": "k",)"
              R"( "token_uri": ")" + setup_.endpoints.http + R"(/token"})");
    std::string sections;
    for (const char* name : {"not_json", "no_key", "bad_key"}) {
      sections += std::string("\n[BadKey_") + name +
                  "]\nDriver=Tarnwell\nOAuthMechanism=0\nKeyFilePath=" + d +
                  "/" + name + ".json\nPrivateEndpointLinkUris=TARNWELL=" +
                  setup_.endpoints.https + "\nTrustedCerts=" +
                  setup_.endpoints.ca + "\nCatalog=demo-project\n";
    }
    WriteFile(d + "/odbc.ini", ReadFile(d + "/odbc.ini") + sections);
  }
  void TearDown() override { EXPECT_TRUE(setup_.Stop()); }

  static FakeSetup setup_;
};

FakeSetup FakeEnvironment::setup_;

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeEnvironment);

std::string const& FakeHttp() { return FakeEnvironment::setup_.endpoints.http; }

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
  EXPECT_EQ(Execute("SELECT COUNT(*) FROM `demo-project.shop.customers`"),
            SQL_ERROR);
  auto diagnostic = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
  EXPECT_EQ(diagnostic.state, "HY000");
  EXPECT_THAT(diagnostic.message, HasSubstr("larger than the limit of "
                                            "268435456 bytes"));
  // Not taken for a transient failure: the query was posted once.
  EXPECT_EQ(CallsTo("jobs.query"), 1);
  // The body was dropped at the limit: the process never held much more
  // than one limit's worth (the bound is far above it; without the limit
  // the process grows until it is killed).
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1L * 1024 * 1024);  // KiB

  // The connection stays usable once the service behaves.
  ASSERT_TRUE(PostKnob(FakeHttp(), "/_fake/knobs",
                       R"({"endpoint": "jobs.query", "endless_body": false})"));
  SQLFreeStmt(statement_, SQL_CLOSE);
  EXPECT_TRUE(SQL_SUCCEEDED(Execute("SELECT 1")));
}

std::string WithoutCatalog() {
  const auto& e = FakeEnvironment::setup_.endpoints;
  return "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + e.sa_key +
         ";PrivateEndpointLinkUris=TARNWELL=" + e.https +
         ";TrustedCerts=" + e.ca + ";";
}

TEST_F(TransportE2eTest, WithoutCatalogTheFirstStatementNamesTheKeys) {
  ASSERT_TRUE(SQL_SUCCEEDED(Connect(WithoutCatalog())));
  const std::string query =
      "SELECT COUNT(*) FROM `demo-project.shop.customers`";
  EXPECT_EQ(Execute(query), SQL_ERROR);
  auto diagnostic = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
  EXPECT_THAT(diagnostic.message, HasSubstr("Catalog"));
  EXPECT_THAT(diagnostic.message, HasSubstr("SQL_ATTR_CURRENT_CATALOG"));
  EXPECT_EQ(CallsTo("jobs.query"), 0);
  // The project given later is the one statements run in.
  SQLCHAR project[] = "demo-project";
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG,
                                              project, SQL_NTS)));
  SQLFreeStmt(statement_, SQL_CLOSE);
  EXPECT_TRUE(SQL_SUCCEEDED(Execute(query)))
      << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
}

TEST_F(TransportE2eTest, IntegerKeysThatAreNotNumbersAreRefused) {
  struct Case {
    std::string keys;
    std::string start;
  } const cases[] = {
      {"OAuthMechanism=abc;", "Invalid value \"abc\" for OAuthMechanism"},
      {"MaxRetries=several;", "Invalid value \"several\" for MaxRetries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The later value of a key wins over the DSN-less string's own.
    EXPECT_EQ(Connect("DSN=TarnwellFake;" + c.keys), SQL_ERROR);
    auto diagnostic = FirstDiagnostic(SQL_HANDLE_DBC, dbc_);
    EXPECT_EQ(diagnostic.state, "HY024");
    EXPECT_THAT(diagnostic.message, HasSubstr(c.start));
  }
  EXPECT_EQ(CallsTo("token"), 0);
}

TEST_F(TransportE2eTest, BadKeyFilesLeaveTheHostsStderrEmpty) {
  if (kInstrumentedDriver) GTEST_SKIP() << "isql cannot load this driver";
  const std::string& d = FakeEnvironment::setup_.dir;
  for (const char* name : {"not_json", "no_key", "bad_key"}) {
    SCOPED_TRACE(name);
    const std::string out = d + "/isql.out";
    const std::string err = d + "/isql.err";
    const std::string command = "timeout 120 isql -v BadKey_" +
                                std::string(name) + " </dev/null >'" + out +
                                "' 2>'" + err + "'";
    (void)std::system(command.c_str());
    // The connect fails with the driver's diagnostic naming the file on
    // isql's output; standard error holds isql's own line and nothing from
    // the driver or the libraries it uses.
    const std::string output = ReadFile(out);
    EXPECT_THAT(output, HasSubstr("[Korvel][ODBC Tarnwell Driver]"));
    if (std::string(name) != "bad_key") {
      EXPECT_THAT(output, HasSubstr(d + "/" + name + ".json"));
    }
    EXPECT_EQ(ReadFile(err), "[ISQL]ERROR: Could not SQLConnect\n");
  }
  // A connect starts no gRPC connection, so gRPC never saw the keys.
  EXPECT_THAT(FakeEnvironment::setup_.config.AllLogs(),
              Not(HasSubstr("gRPC: ")));
}

}  // namespace
