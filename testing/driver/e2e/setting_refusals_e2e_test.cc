// Settings the driver cannot use, as a client meets them through the
// unixODBC Driver Manager against the local service fake: each connect
// fails with HY024 and a message naming the key, the value and what the key
// takes, before any token is asked for; values in every accepted spelling
// connect. pyodbc sees the same message, and its connect (which sets
// SQL_ATTR_ANSI_APP) leaves no warning in the driver's log.
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::CommandRun;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::testing::HasSubstr;
using ::testing::Not;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_setting_refusals_e2e_XXXXXX",
                        "demo-project"));

const korvel::cloud::odbc_e2e::FakeEndpoints& Fake() {
  return FakeEnvironment::setup_.endpoints;
}

int TokenRequests() {
  int count = 0;
  const nlohmann::json record = RequestRecord(Fake().http);
  for (const auto& r : record["requests"]) {
    if (r.value("endpoint", std::string()) == "token") ++count;
  }
  return count;
}

class SettingRefusalsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PostKnob(Fake().http, "/_fake/reset", "{}"));
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
  }
  void TearDown() override { SQLFreeHandle(SQL_HANDLE_ENV, env_); }

  // Connects with `text`; the first diagnostic on failure, empty state on
  // success (then disconnects).
  korvel::cloud::odbc_e2e::Diagnostic Connect(std::string text) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc), SQL_SUCCESS);
    const SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(&text[0]),
                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    korvel::cloud::odbc_e2e::Diagnostic diagnostic;
    if (SQL_SUCCEEDED(rc)) {
      SQLDisconnect(dbc);
    } else {
      diagnostic = FirstDiagnostic(SQL_HANDLE_DBC, dbc);
      EXPECT_FALSE(diagnostic.state.empty());
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return diagnostic;
  }

  SQLHENV env_ = SQL_NULL_HENV;
};

// One row per key: the setting, and the start of the message (after the
// driver's prefix) it is refused with.
TEST_F(SettingRefusalsE2eTest, EachUnusableSettingIsRefusedNamingItsKey) {
  const std::string dsn = "DSN=TarnwellFake;";
  const std::string endpoint = "PrivateEndpointLinkUris=TARNWELL=" +
                               Fake().https + ";";
  // The data source's own settings, without a key file.
  const std::string no_key_file = "DRIVER={Tarnwell};OAuthMechanism=0;" +
                                  endpoint + "TrustedCerts=" + Fake().ca +
                                  ";Catalog=demo-project;";
  const std::string booleans = "; it takes 1, 0, true or false in any letter "
                               "case";
  const struct {
    std::string keys;
    std::string message;
  } kCases[] = {
      {dsn + "PrivateEndpointLinkUris=TARNWELL",
       "PrivateEndpointLinkUris: invalid piece \"TARNWELL\"; it takes "
       "NAME=URI pieces separated by commas"},
      {dsn + "PrivateEndpointLinkUris={tarnwell=" + Fake().https + "}",
       "PrivateEndpointLinkUris: unknown name \"tarnwell\""},
      {dsn + "PrivateEndpointLinkUris={TARNWELL=" + Fake().https +
           ",STORAGE=x}",
       "PrivateEndpointLinkUris: unknown name \"STORAGE\""},
      {dsn + "PrivateEndpointLinkUris={TARNWELL=" + Fake().https +
           ",READ_API=r.example}",
       "PrivateEndpointLinkUris: invalid READ_API endpoint \"r.example\"; it "
       "takes host:port or https://host:port"},
      {dsn + "PrivateEndpointLinkUris=TARNWELL=http://tw.example",
       "PrivateEndpointLinkUris: the TARNWELL endpoint \"http://tw.example\" "
       "is plain http"},
      // Endpoints that connected, then failed every statement ("not found",
      // a transfer error), and a repeat that silently used the last piece.
      {dsn + "PrivateEndpointLinkUris={TARNWELL=" + Fake().https +
           "/tarnwell/v2}",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in \"TARNWELL=" +
           Fake().https + "/tarnwell/v2\" has a path (\"/tarnwell/v2\")"},
      {dsn + "PrivateEndpointLinkUris={TARNWELL=" + Fake().https + "?alt=json}",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in \"TARNWELL=" +
           Fake().https + "?alt=json\" has a query (\"?alt=json\")"},
      {dsn + "PrivateEndpointLinkUris={TARNWELL=" + Fake().https + "/#top}",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in \"TARNWELL=" +
           Fake().https + "/#top\" has a fragment (\"#top\")"},
      {dsn + "PrivateEndpointLinkUris={TARNWELL=https://t\xc3\xa4rnwell.example}",
       "PrivateEndpointLinkUris: the TARNWELL endpoint in "
       "\"TARNWELL=https://t\xc3\xa4rnwell.example\" has a host name that is "
       "not ASCII"},
      {dsn + "PrivateEndpointLinkUris={TARNWELL=https://tw.example,TARNWELL=" +
           Fake().https + "}",
       "PrivateEndpointLinkUris: TARNWELL is given twice "
       "(\"TARNWELL=https://tw.example\" and \"TARNWELL=" + Fake().https +
           "\"); give it once"},
      {dsn + "DefaultStringColumnLength=0",
       "Invalid value \"0\" for DefaultStringColumnLength; it takes a whole "
       "number from 1 to 4294967295"},
      {dsn + "SQLDialect=2",
       "Invalid value \"2\" for SQLDialect; it takes 0 (LegacySQL) or 1 "
       "(KorvelSQL)"},
      {dsn + "RowsFetchedPerBlock=many",
       "Invalid value \"many\" for RowsFetchedPerBlock"},
      {dsn + "MaxThreads=0", "Invalid value \"0\" for MaxThreads"},
      {dsn + "LargeResultsTempTableExpirationTime=1h",
       "Invalid value \"1h\" for LargeResultsTempTableExpirationTime"},
      {dsn + "MaximumBytesBilled=-1",
       "Invalid value \"-1\" for MaximumBytesBilled"},
      {dsn + "EnableSession=yes",
       "Invalid value \"yes\" for EnableSession" + booleans},
      {dsn + "UseQueryCache=off",
       "Invalid value \"off\" for UseQueryCache" + booleans},
      {dsn + "OAuthMechanism=7",
       "Invalid value \"7\" for OAuthMechanism; it takes 0 (service account "
       "key file), 1 (user account), 3 (application default credentials) or "
       "4 (external account)"},
      {dsn + "TrustedCerts=/no/such/roots.pem",
       "Invalid value \"/no/such/roots.pem\" for TrustedCerts: the file "
       "cannot be read (No such file or directory)"},
      {no_key_file,
       "KeyFilePath is empty, but OAuthMechanism=0 (service account key "
       "file) needs it"},
      {no_key_file + "KeyFilePath=/no/such/key.json",
       "Invalid value \"/no/such/key.json\" for KeyFilePath: the file cannot "
       "be read (No such file or directory)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    const auto diagnostic = Connect(c.keys);
    EXPECT_EQ(diagnostic.state, "HY024");
    EXPECT_THAT(diagnostic.message,
                HasSubstr("[Korvel][ODBC Tarnwell Driver] " + c.message));
  }
  // None of them got as far as asking for a token.
  EXPECT_EQ(TokenRequests(), 0);
}

// Every spelling a key takes connects.
TEST_F(SettingRefusalsE2eTest, AcceptedSpellingsConnect) {
  for (const char* keys :
       {"EnableSession=FALSE;UseQueryCache=True;IgnoreTransactions=0",
        "UseSystemTrustStore=false;EnableKIR=0;SQLDialect=1",
        "MaxThreads= 4 ;RowsFetchedPerBlock=500;MaximumBytesBilled=0",
        "DefaultStringColumnLength=100;OAuthMechanism=0"}) {
    SCOPED_TRACE(keys);
    const auto diagnostic = Connect(std::string("DSN=TarnwellFake;") + keys);
    EXPECT_EQ(diagnostic.state, "") << diagnostic.message;
  }
}

// pyodbc shows the driver's message; its connect sets SQL_ATTR_ANSI_APP,
// which the driver declines without a warning, and the driver's log names
// every attribute it refuses.
TEST_F(SettingRefusalsE2eTest, PyodbcSeesTheRefusalAndNoAttributeWarning) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const std::string script =
      "import pyodbc\n"
      "try:\n"
      "    pyodbc.connect('DSN=TarnwellFake;UseQueryCache=off')\n"
      "    print('connected')\n"
      "except pyodbc.Error as e:\n"
      "    print('refused', e.args[0], e.args[1])\n"
      "c = pyodbc.connect('DSN=TarnwellFake')\n"
      "print('second', c.cursor().execute('SELECT 1').fetchone()[0])\n";
  const std::string path = FakeEnvironment::setup_.dir + "/ansi_app.py";
  korvel::cloud::odbc_e2e::WriteFile(path, script);
  const CommandRun run = korvel::cloud::odbc_e2e::RunCommand(
      FakeEnvironment::setup_, "/usr/bin/python3 '" + path + "'", "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("refused HY024"));
  EXPECT_THAT(run.output, HasSubstr("[Korvel][ODBC Tarnwell Driver] Invalid "
                                    "value \"off\" for UseQueryCache"));
  EXPECT_THAT(run.output, HasSubstr("second 1"));
  const std::string logs = FakeEnvironment::setup_.config.AllLogs();
  EXPECT_THAT(logs, HasSubstr("SQL_ATTR_ANSI_APP declined"));
  EXPECT_THAT(logs, Not(HasSubstr("Failed to set attribute []")));
  // Every line about the attribute is that information, none a warning.
  std::istringstream lines(logs);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("SQL_ATTR_ANSI_APP") == std::string::npos) continue;
    EXPECT_THAT(line, HasSubstr("[INFO]"));
  }
}

}  // namespace
