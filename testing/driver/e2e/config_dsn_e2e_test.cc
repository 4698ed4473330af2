// Data sources made, changed and removed through the installer library
// (SQLConfigDataSource, which loads the driver's ConfigDSN from the
// odbcinst.ini "Setup" entry), then used through the Driver Manager and
// isql against the local service fake. Narrow and wide installer calls.
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::korvel::cloud::odbc_e2e::ReadFile;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kCatalog[] = "project-demo";

class FakeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string failure =
        setup_.Start("/tmp/tw_config_dsn_e2e_XXXXXX", kCatalog);
    ASSERT_EQ(failure, "");
    // The installer finds ConfigDSN through the driver's "Setup" entry.
    WriteFile(setup_.dir + "/odbcinst.ini",
              "[Tarnwell]\nDescription=Tarnwell driver\nDriver=" +
                  std::string(TW_DRIVER_LIBRARY) + "\nSetup=" +
                  std::string(TW_DRIVER_LIBRARY) + "\n");
  }
  void TearDown() override { EXPECT_TRUE(setup_.Stop()); }

  static FakeSetup setup_;
};

FakeSetup FakeEnvironment::setup_;
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeEnvironment);

// The installer's attribute list: "k=v" items each ended by a zero, and
// one more zero.
std::string AttributeList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += item + '\0';
  return list + '\0';
}

// SQLConfigDataSource or SQLConfigDataSourceW with the same texts.
bool Configure(bool wide, WORD request, const std::vector<std::string>& items) {
  const std::string list = AttributeList(items);
  if (!wide) {
    return SQLConfigDataSource(nullptr, request, "Tarnwell", list.c_str()) != 0;
  }
  std::u16string driver16 = ToUtf16("Tarnwell");
  std::u16string list16;
  for (char c : list) list16.push_back(static_cast<char16_t>(c));
  return SQLConfigDataSourceW(nullptr, request,
                              reinterpret_cast<LPCWSTR>(driver16.c_str()),
                              reinterpret_cast<LPCWSTR>(list16.data())) != 0;
}

// Connects with "DSN=<dsn>" through the Driver Manager; `message` gets the
// first diagnostic's text.
SQLRETURN ConnectTo(const std::string& dsn, std::string* message = nullptr) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string in = "DSN=" + dsn;
  SQLRETURN rc = SQLDriverConnect(
      dbc, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS, nullptr, 0,
      nullptr, SQL_DRIVER_NOPROMPT);
  if (message != nullptr) {
    SQLCHAR state[6] = {};
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    message->clear();
    if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native,
                                    text, sizeof text, &length))) {
      *message = reinterpret_cast<char*>(text);
    }
  }
  if (SQL_SUCCEEDED(rc)) SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rc;
}

// The first installer error: its code and text (code 0 when there is none).
std::pair<DWORD, std::string> FirstInstallerError() {
  DWORD code = 0;
  char message[SQL_MAX_MESSAGE_LENGTH] = {};
  WORD length = 0;
  if (SQLInstallerError(1, &code, message, sizeof message, &length) !=
      SQL_SUCCESS) {
    return {0, ""};
  }
  return {code, message};
}

std::string RunIsql(const std::string& dsn) {
  const std::string command = "echo quit | isql -v " + dsn + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(ConfigDsnE2eTest, AddConfigureConnectAndRemove) {
  const FakeSetup& fake = FakeEnvironment::setup_;
  const std::string odbc_ini = fake.dir + "/odbc.ini";
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    const std::string dsn = wide ? "MadeWide" : "MadeNarrow";
    ASSERT_TRUE(Configure(
        wide, ODBC_ADD_DSN,
        {"DSN=" + dsn, "OAuthMechanism=0", "KeyFilePath=" + fake.endpoints.sa_key,
         "PrivateEndpointLinkUris=TARNWELL=" + fake.endpoints.https,
         "TrustedCerts=" + fake.endpoints.ca, std::string("Catalog=") + kCatalog}));
    EXPECT_THAT(ReadFile(odbc_ini), HasSubstr("[" + dsn + "]"));
    EXPECT_EQ(ConnectTo(dsn), SQL_SUCCESS);

    // One attribute changes; the key file and the endpoint stay.
    ASSERT_TRUE(Configure(wide, ODBC_CONFIG_DSN,
                          {"DSN=" + dsn, "Description=changed by configure"}));
    const std::string configured = ReadFile(odbc_ini);
    EXPECT_THAT(configured, HasSubstr("Description=changed by configure"));
    EXPECT_THAT(configured, HasSubstr("KeyFilePath=" + fake.endpoints.sa_key));
    EXPECT_EQ(ConnectTo(dsn), SQL_SUCCESS);
    if (!kInstrumentedDriver) {
      EXPECT_THAT(RunIsql(dsn), HasSubstr("Connected!"));
    }

    ASSERT_TRUE(Configure(wide, ODBC_REMOVE_DSN, {"DSN=" + dsn}));
    EXPECT_THAT(ReadFile(odbc_ini), Not(HasSubstr("[" + dsn + "]")));
    EXPECT_NE(ConnectTo(dsn), SQL_SUCCESS);
  }
}

TEST(ConfigDsnE2eTest, SystemDataSourcesChangeNothing) {
  const FakeSetup& fake = FakeEnvironment::setup_;
  const std::string before = ReadFile(fake.dir + "/odbc.ini");
  for (WORD request : {ODBC_ADD_SYS_DSN, ODBC_CONFIG_SYS_DSN}) {
    EXPECT_FALSE(Configure(false, request, {"DSN=SystemWide", "Catalog=x"}));
    EXPECT_THAT(FirstInstallerError().second,
                HasSubstr("System data sources are not supported"));
  }
  EXPECT_FALSE(Configure(false, ODBC_REMOVE_SYS_DSN, {"DSN=TarnwellFake"}));
  EXPECT_EQ(ReadFile(fake.dir + "/odbc.ini"), before);
}

// The three mapped keys store a valid number as itself and a display name
// as its number; any other value is refused with an installer error that
// names the key, and nothing is written.
TEST(ConfigDsnE2eTest, MappedKeysTakeNumbersAndRefuseTheRest) {
  const FakeSetup& fake = FakeEnvironment::setup_;
  const std::string odbc_ini = fake.dir + "/odbc.ini";
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    const std::string dsn = wide ? "NumbersWide" : "NumbersNarrow";
    ASSERT_TRUE(Configure(wide, ODBC_ADD_DSN,
                          {"DSN=" + dsn, "Catalog=p", "OAuthMechanism=4",
                           "SQLDialect=1", "LogLevel=3"}));
    std::string stored = ReadFile(odbc_ini);
    EXPECT_THAT(stored, HasSubstr("OAuthMechanism=4\n"));
    EXPECT_THAT(stored, HasSubstr("SQLDialect=1\n"));
    EXPECT_THAT(ReadFile(fake.dir + "/odbcinst.ini"),
                HasSubstr("LogLevel=3\n"));
    ASSERT_TRUE(Configure(wide, ODBC_CONFIG_DSN,
                          {"DSN=" + dsn, "OAuthMechanism=Service Authentication",
                           "SQLDialect=LegacySQL"}));
    stored = ReadFile(odbc_ini);
    EXPECT_THAT(stored, HasSubstr("OAuthMechanism=0\n"));
    EXPECT_THAT(stored, HasSubstr("SQLDialect=0\n"));

    struct Refused {
      WORD request;
      std::vector<std::string> items;
      const char* key;
    };
    const Refused refused[] = {
        {ODBC_ADD_DSN, {"DSN=Refused", "OAuthMechanism=7"}, "OAuthMechanism"},
        {ODBC_ADD_DSN, {"DSN=Refused", "SQLDialect=ANSI"}, "SQLDialect"},
        {ODBC_ADD_DSN, {"DSN=Refused", "LogLevel=verbose"}, "LogLevel"},
        {ODBC_CONFIG_DSN, {"DSN=" + dsn, "OAuthMechanism=2"}, "OAuthMechanism"},
    };
    for (const Refused& r : refused) {
      SCOPED_TRACE(r.key);
      const std::string before = ReadFile(odbc_ini);
      const std::string before_inst = ReadFile(fake.dir + "/odbcinst.ini");
      EXPECT_FALSE(Configure(wide, r.request, r.items));
      const auto error = FirstInstallerError();
      EXPECT_EQ(error.first, static_cast<DWORD>(ODBC_ERROR_INVALID_KEYWORD_VALUE));
      EXPECT_THAT(error.second, HasSubstr(r.key));
      EXPECT_EQ(ReadFile(odbc_ini), before);
      EXPECT_EQ(ReadFile(fake.dir + "/odbcinst.ini"), before_inst);
    }
    // A line break and an overlong value tell why too.
    EXPECT_FALSE(Configure(wide, ODBC_ADD_DSN,
                           {"DSN=Refused", "Description=a\nDriver=/x.so"}));
    EXPECT_THAT(FirstInstallerError().second, HasSubstr("line break"));
    EXPECT_FALSE(Configure(wide, ODBC_ADD_DSN,
                           {"DSN=Refused", "Description=" + std::string(1200, 'd')}));
    EXPECT_THAT(FirstInstallerError().second, HasSubstr("too long"));
    EXPECT_THAT(ReadFile(odbc_ini), Not(HasSubstr("[Refused]")));
    ASSERT_TRUE(Configure(wide, ODBC_REMOVE_DSN, {"DSN=" + dsn}));
  }
}

// The storage read's fewest rows: a new data source gets the default, a
// configure stores the given value and keeps it when not named, and the
// driver reads what was stored (a value it cannot use fails the connect).
TEST(ConfigDsnE2eTest, LargeResultsMinRowsIsStoredAndReadByTheDriver) {
  const FakeSetup& fake = FakeEnvironment::setup_;
  const std::string odbc_ini = fake.dir + "/odbc.ini";
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    const std::string dsn = wide ? "MinRowsWide" : "MinRowsNarrow";
    const std::vector<std::string> connectable = {
        "DSN=" + dsn, "OAuthMechanism=0", "KeyFilePath=" + fake.endpoints.sa_key,
        "PrivateEndpointLinkUris=TARNWELL=" + fake.endpoints.https,
        "TrustedCerts=" + fake.endpoints.ca, std::string("Catalog=") + kCatalog};
    ASSERT_TRUE(Configure(wide, ODBC_ADD_DSN, connectable));
    EXPECT_THAT(ReadFile(odbc_ini), HasSubstr("LargeResultsMinRows=100000\n"));

    ASSERT_TRUE(Configure(wide, ODBC_CONFIG_DSN,
                          {"DSN=" + dsn, "LargeResultsMinRows=250000"}));
    ASSERT_TRUE(Configure(wide, ODBC_CONFIG_DSN,
                          {"DSN=" + dsn, "Description=kept"}));
    EXPECT_THAT(ReadFile(odbc_ini), HasSubstr("LargeResultsMinRows=250000\n"));
    EXPECT_EQ(ConnectTo(dsn), SQL_SUCCESS);

    ASSERT_TRUE(Configure(wide, ODBC_CONFIG_DSN,
                          {"DSN=" + dsn, "LargeResultsMinRows=0"}));
    std::string message;
    EXPECT_EQ(ConnectTo(dsn, &message), SQL_ERROR);
    EXPECT_THAT(message, HasSubstr("Invalid value \"0\" for LargeResultsMinRows"));

    ASSERT_TRUE(Configure(wide, ODBC_REMOVE_DSN, {"DSN=" + dsn}));
  }
}

// Browsing and prompting through the Driver Manager, narrow and wide.
TEST(ConfigDsnE2eTest, BrowseConnectsAndPromptingHasNoDialog) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    auto browse = [&](const std::string& in, std::string* out) {
      if (!wide) {
        SQLCHAR buffer[512] = {};
        SQLSMALLINT length = 0;
        std::string text = in;
        SQLRETURN rc = SQLBrowseConnect(
            dbc, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS, buffer,
            sizeof buffer, &length);
        *out = reinterpret_cast<char*>(buffer);
        return rc;
      }
      std::u16string text = ToUtf16(in);
      SQLWCHAR buffer[512] = {};
      SQLSMALLINT length = 0;
      SQLRETURN rc = SQLBrowseConnectW(dbc, reinterpret_cast<SQLWCHAR*>(&text[0]),
                                       SQL_NTS, buffer, 512, &length);
      out->clear();
      for (int i = 0; i < 512 && buffer[i] != 0; ++i) {
        out->push_back(static_cast<char>(buffer[i]));
      }
      return rc;
    };
    std::string out;
    EXPECT_EQ(browse("DRIVER={Tarnwell};PrivateEndpointLinkUris=x", &out),
              SQL_ERROR);  // not one of the attributes a browse takes
    EXPECT_EQ(browse("DRIVER={Tarnwell}", &out), SQL_NEED_DATA);
    EXPECT_EQ(out, "Catalog:Catalog=?;OAuthMechanism:OAuthMechanism=?;");
    EXPECT_EQ(browse(std::string("DSN=TarnwellFake"), &out), SQL_SUCCESS);
    EXPECT_THAT(out, HasSubstr("DSN=TarnwellFake;Catalog="));
    SQLDisconnect(dbc);

    // Prompting with a window: there is no display to show it on.
    std::string in = "DSN=TarnwellFake";
    int stand_in = 0;
    EXPECT_EQ(SQLDriverConnect(dbc, reinterpret_cast<SQLHWND>(&stand_in),
                               reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS,
                               nullptr, 0, nullptr, SQL_DRIVER_PROMPT),
              SQL_ERROR);
    SQLCHAR state[6] = {};
    SQLCHAR message[256] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, message,
                  sizeof message, &length);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "IM008");
    EXPECT_THAT(reinterpret_cast<char*>(message), HasSubstr("Dialog failed"));
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
}

}  // namespace
