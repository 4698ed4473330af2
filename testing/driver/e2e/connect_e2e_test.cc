// Connecting through the unixODBC Driver Manager to the local service fake
// (`tarnwell_fake` on 127.0.0.1): successful connects, what the connection
// answers afterwards, the failures an application meets, and that no
// secret reaches the driver's log. The binary links libodbc only; each row
// runs through the narrow and the wide entry points by one adapter.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"
#include "testing/pki/test_key_forms.h"
#include "testing/pki/test_pki.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeEndpoints;
using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::ReadFile;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::ToUtf8;
using ::korvel::cloud::odbc_e2e::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kDriverPrefix[] = "[Korvel][ODBC Tarnwell Driver] ";
// "prøject-demo" in UTF-8.
constexpr char kCatalog[] = "pr\xc3\xb8ject-demo";

// One fake and one configuration for the whole binary.
class FakeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(setup_.Start("/tmp/tw_connect_e2e_XXXXXX", kCatalog), "");
  }
  void TearDown() override { EXPECT_TRUE(setup_.Stop()); }

  static FakeSetup setup_;
};

FakeSetup FakeEnvironment::setup_;

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeEnvironment);

// The narrow or the wide form of the calls the rows make, texts in UTF-8.
struct Form {
  const char* name;
  bool wide;

  // `room` in the form's characters; -1 passes a null buffer.
  SQLRETURN DriverConnect(SQLHDBC h, const std::string& in,
                          SQLUSMALLINT completion, int room, std::string* out,
                          SQLSMALLINT* length) const {
    if (!wide) {
      std::vector<SQLCHAR> buffer(room > 0 ? room : 1, 0);
      std::string copy = in;
      SQLRETURN rc = SQLDriverConnect(
          h, nullptr, reinterpret_cast<SQLCHAR*>(&copy[0]), SQL_NTS,
          room < 0 ? nullptr : buffer.data(),
          static_cast<SQLSMALLINT>(room < 0 ? 0 : room), length, completion);
      if (out != nullptr) *out = reinterpret_cast<char*>(buffer.data());
      return rc;
    }
    std::u16string in16 = ToUtf16(in);
    std::vector<SQLWCHAR> buffer(room > 0 ? room : 1, 0);
    SQLRETURN rc = SQLDriverConnectW(
        h, nullptr, reinterpret_cast<SQLWCHAR*>(&in16[0]), SQL_NTS,
        room < 0 ? nullptr : buffer.data(),
        static_cast<SQLSMALLINT>(room < 0 ? 0 : room), length, completion);
    if (out != nullptr) *out = ToUtf8(buffer.data(), buffer.size());
    return rc;
  }
  SQLRETURN Connect(SQLHDBC h, const std::string& dsn, const std::string& user,
                    const std::string& auth) const {
    if (!wide) {
      std::string d = dsn, u = user, a = auth;
      return SQLConnect(h, reinterpret_cast<SQLCHAR*>(&d[0]), SQL_NTS,
                        reinterpret_cast<SQLCHAR*>(&u[0]), SQL_NTS,
                        reinterpret_cast<SQLCHAR*>(&a[0]), SQL_NTS);
    }
    std::u16string d = ToUtf16(dsn), u = ToUtf16(user), a = ToUtf16(auth);
    return SQLConnectW(h, reinterpret_cast<SQLWCHAR*>(&d[0]), SQL_NTS,
                       reinterpret_cast<SQLWCHAR*>(&u[0]), SQL_NTS,
                       reinterpret_cast<SQLWCHAR*>(&a[0]), SQL_NTS);
  }
  std::string InfoText(SQLHDBC h, SQLUSMALLINT type) const {
    if (!wide) {
      char buffer[256] = {0};
      SQLSMALLINT length = 0;
      if (!SQL_SUCCEEDED(SQLGetInfo(h, type, buffer, sizeof buffer, &length))) {
        return "<failed>";
      }
      return buffer;
    }
    SQLWCHAR buffer[256] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(h, type, buffer, sizeof buffer, &length))) {
      return "<failed>";
    }
    return ToUtf8(buffer, 256);
  }
  // The first diagnostic: SQLSTATE, native error and message.
  void FirstDiagnostic(SQLHDBC h, std::string* state, SQLINTEGER* native,
                       std::string* message) const {
    if (!wide) {
      SQLCHAR s[6] = {0}, m[1024] = {0};
      SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_DBC, h, 1, s, native, m,
                                   sizeof m, nullptr);
      *state = SQL_SUCCEEDED(rc) ? reinterpret_cast<char*>(s) : "";
      *message = reinterpret_cast<char*>(m);
      return;
    }
    SQLWCHAR s[6] = {0}, m[1024] = {0};
    SQLRETURN rc =
        SQLGetDiagRecW(SQL_HANDLE_DBC, h, 1, s, native, m, 1024, nullptr);
    *state = SQL_SUCCEEDED(rc) ? ToUtf8(s, 6) : "";
    *message = ToUtf8(m, 1024);
  }
};

const Form kForms[] = {{"narrow", false}, {"wide", true}};

class ConnectE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetEnvAttr(
        env_, SQL_ATTR_ODBC_VERSION,
        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)));
    Fresh();
  }
  void TearDown() override {
    Release();
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  void Release() {
    if (dbc_ == SQL_NULL_HDBC) return;
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = SQL_NULL_HDBC;
  }
  void Fresh() {
    Release();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));
  }
  const FakeEndpoints& fake() const { return FakeEnvironment::setup_.endpoints; }
  std::string Common() const {
    return "PrivateEndpointLinkUris=TARNWELL=" + fake().https +
           ";TrustedCerts=" + fake().ca + ";";
  }
  // A copy of a key file with `member` replaced, in the test directory.
  std::string KeyCopy(const std::string& source, const std::string& name,
                      const std::string& member, const std::string& value) {
    nlohmann::json key = nlohmann::json::parse(ReadFile(source));
    key[member] = value;
    std::string path = FakeEnvironment::setup_.dir + "/" + name;
    WriteFile(path, key.dump());
    return path;
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

TEST_F(ConnectE2eTest, ConnectsAndEchoesTheString) {
  struct Case {
    const char* name;
    std::string in;
    SQLUSMALLINT completion;
    const char* database;  // SQL_DATABASE_NAME afterwards
  };
  const std::string by_driver = "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" +
                                fake().sa_key + ";" + Common() +
                                "Catalog=demo-project;";
  const Case cases[] = {
      {"DSN", "DSN=TarnwellFake;", SQL_DRIVER_NOPROMPT, kCatalog},
      {"catalog override", "DSN=TarnwellFake;Catalog=other-project",
       SQL_DRIVER_NOPROMPT, "other-project"},
      {"blank DSN completed by the string",
       "DSN=TarnwellBlank;OAuthMechanism=0;KeyFilePath=" + fake().sa_key +
           ";" + Common() + "Catalog=demo-project",
       SQL_DRIVER_NOPROMPT, "demo-project"},
      {"by driver name", by_driver, SQL_DRIVER_NOPROMPT, "demo-project"},
      {"complete with a full string", by_driver, SQL_DRIVER_COMPLETE,
       "demo-project"},
      {"an unused proxy password", by_driver + "ProxyPwd=pr0xy-s3cret;",
       SQL_DRIVER_NOPROMPT, "demo-project"},
  };
  for (const Form& form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      Fresh();
      std::string out;
      SQLSMALLINT length = -1;
      SQLRETURN rc =
          form.DriverConnect(dbc_, c.in, c.completion, 1024, &out, &length);
      std::string state, message;
      SQLINTEGER native = 0;
      if (rc != SQL_SUCCESS) form.FirstDiagnostic(dbc_, &state, &native, &message);
      ASSERT_EQ(rc, SQL_SUCCESS) << state << " " << message;
      std::string expected = c.in.back() == ';' ? c.in : c.in + ";";
      EXPECT_EQ(out, expected);
      EXPECT_EQ(length, static_cast<SQLSMALLINT>(
                            form.wide ? ToUtf16(expected).size()
                                      : expected.size()));
      EXPECT_EQ(form.InfoText(dbc_, SQL_DATABASE_NAME), c.database);
    }
  }
  // Proving the credentials needs no warehouse call: token grants only.
  nlohmann::json record = RequestRecord(fake().http);
  ASSERT_TRUE(record.is_object());
  for (const auto& request : record["requests"]) {
    EXPECT_EQ(request.value("endpoint", ""), "token") << request.dump();
  }
}

// The data source's service-account key: connecting is one accepted grant
// at the token endpoint and nothing else.
TEST_F(ConnectE2eTest, DsnConnectIsOneTokenGrant) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    ASSERT_TRUE(PostKnob(fake().http, "/_fake/reset", "{}"));
    ASSERT_EQ(form.DriverConnect(dbc_, "DSN=TarnwellFake;", SQL_DRIVER_NOPROMPT,
                                 1024, nullptr, nullptr),
              SQL_SUCCESS);
    nlohmann::json record = RequestRecord(fake().http);
    ASSERT_TRUE(record.is_object());
    ASSERT_EQ(record["requests"].size(), 1U) << record.dump();
    const auto& grant = record["requests"][0];
    EXPECT_EQ(grant["endpoint"], "token");
    EXPECT_EQ(grant["method"], "POST");
    EXPECT_EQ(grant["target"], "/token");
    EXPECT_EQ(grant["status"], 200);
  }
}

// A connect after a connection of the same process has used the service
// opens nothing (it reuses that connection), and its statement runs.
TEST_F(ConnectE2eTest, ALaterConnectReusesTheProcesssConnection) {
  const std::string marker = "the process holds a live connection to " + fake().https;
  auto reused = [&] {
    const std::string logs = FakeEnvironment::setup_.config.AllLogs();
    std::size_t n = 0;
    for (auto at = logs.find(marker); at != std::string::npos;
         at = logs.find(marker, at + 1)) {
      ++n;
    }
    return n;
  };
  auto run_statement = [&] {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_SUCCESS);
    SQLCHAR query[] = "SELECT 1";
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(statement, query, SQL_NTS)));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement)));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  };
  SQLCHAR dsn[] = "DSN=TarnwellFake;";
  Fresh();
  ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, dsn, SQL_NTS, nullptr,
                                             0, nullptr, SQL_DRIVER_NOPROMPT)));
  run_statement();
  const std::size_t before = reused();
  Fresh();
  ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, dsn, SQL_NTS, nullptr,
                                             0, nullptr, SQL_DRIVER_NOPROMPT)));
  EXPECT_EQ(reused(), before + 1);
  run_statement();
}

TEST_F(ConnectE2eTest, OutputBuffersAndDsnLessConnect) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    std::string out;
    SQLSMALLINT length = -1;
    const std::string in = "DSN=TarnwellFake;";
    EXPECT_EQ(form.DriverConnect(dbc_, in, SQL_DRIVER_NOPROMPT, 5, &out,
                                 &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(in.size()));
    EXPECT_EQ(out, "DSN=");
    std::string state, message;
    SQLINTEGER native = 0;
    form.FirstDiagnostic(dbc_, &state, &native, &message);
    EXPECT_EQ(state, "01004");
    EXPECT_EQ(form.InfoText(dbc_, SQL_DATA_SOURCE_NAME), "TarnwellFake");

    Fresh();
    length = -1;
    EXPECT_EQ(form.DriverConnect(dbc_, in, SQL_DRIVER_NOPROMPT, -1, nullptr,
                                 &length),
              SQL_SUCCESS);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(in.size()));

    Fresh();
    EXPECT_EQ(form.Connect(dbc_, "TarnwellFake", "stray", "password"),
              SQL_SUCCESS);
    EXPECT_EQ(form.InfoText(dbc_, SQL_DATABASE_NAME), kCatalog);

    Fresh();
    EXPECT_EQ(form.DriverConnect(dbc_,
                                 "DRIVER={Tarnwell};OAuthMechanism=1;"
                                 "KeyFilePath=" +
                                     fake().user_key + ";" + Common(),
                                 SQL_DRIVER_NOPROMPT, -1, nullptr, nullptr),
              SQL_SUCCESS);
  }
}

TEST_F(ConnectE2eTest, AttributesAndDisconnect) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    // Set before the connect: the Driver Manager replays it to the driver.
    std::string catalog = "before-connect";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(
        dbc_, SQL_ATTR_CURRENT_CATALOG, &catalog[0], SQL_NTS)));
    ASSERT_EQ(form.DriverConnect(dbc_, "DSN=TarnwellFake", SQL_DRIVER_NOPROMPT,
                                 -1, nullptr, nullptr),
              SQL_SUCCESS);
    char text[64] = {0};
    SQLINTEGER length = 0;
    ASSERT_EQ(SQLGetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, text,
                                sizeof text, &length),
              SQL_SUCCESS);
    EXPECT_STREQ(text, "before-connect");
    SQLUINTEGER value = 0;
    ASSERT_EQ(SQLGetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(value, 1u);
    // The service runs serializable only: the level is changed, with notice.
    ASSERT_EQ(SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION,
                                reinterpret_cast<SQLPOINTER>(2), 0),
              SQL_SUCCESS_WITH_INFO);
    ASSERT_EQ(SQLGetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, &value, 0,
                                nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(value, 8u);
    EXPECT_EQ(SQLSetConnectAttr(dbc_, SQL_ATTR_PACKET_SIZE,
                                reinterpret_cast<SQLPOINTER>(4096), 0),
              SQL_ERROR);
    std::string state, message;
    SQLINTEGER native = 0;
    form.FirstDiagnostic(dbc_, &state, &native, &message);
    // The Driver Manager refuses the packet size on a live connection
    // itself, before the driver would ("HY000" there).
    EXPECT_EQ(state, "HY011");

    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLHDESC descriptor = SQL_NULL_HDESC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, dbc_, &descriptor), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
    EXPECT_EQ(form.DriverConnect(dbc_, "DSN=TarnwellFake", SQL_DRIVER_NOPROMPT,
                                 -1, nullptr, nullptr),
              SQL_SUCCESS);
  }
}

TEST_F(ConnectE2eTest, FailuresLeaveTheConnectionUnconnected) {
  const std::string empty_key = FakeEnvironment::setup_.dir + "/empty.json";
  WriteFile(empty_key, "");
  const std::string not_json = FakeEnvironment::setup_.dir + "/not-json.json";
  WriteFile(not_json, "this is not JSON");
  const std::string closed_port =
      KeyCopy(fake().sa_key, "closed-port.json", "token_uri",
              "http://127.0.0.1:1/token");
  const std::string bad_refresh =
      KeyCopy(fake().user_key, "bad-refresh.json", "refresh_token", "nope");
  // The fake's service account, signing with an RSA key the fake never saw,
  // and with a key of another algorithm.
  const std::string foreign_key =
      KeyCopy(fake().sa_key, "foreign-key.json", "private_key",
              ::korvel::cloud::testing_util::TestRsaKey().private_pem);
  const std::string ec_key =
      KeyCopy(fake().sa_key, "ec-key.json", "private_key",
              ::korvel::cloud::testing_util::TestPki::Default().client().key_pem);
  // Keys that cannot sign: not PEM at all, and an RSA PKCS#8 structure
  // whose key body is three stray bytes.
  const std::string not_pem_key =
      KeyCopy(fake().sa_key, "not-pem-key.json", "private_key", "not a key");
  const std::string damaged_key =
      KeyCopy(fake().sa_key, "damaged-key.json", "private_key",
              "-----BEGIN PRIVATE KEY-----\n"
              "MBcCAQAwDQYJKoZIhvcNAQEBBQAEAwECAw==\n"
              "-----END PRIVATE KEY-----\n");
  struct Case {
    const char* name;
    std::string in;
    const char* state;
    SQLINTEGER native;              // 0: not checked
    const char* message = nullptr;  // a part of the message, when checked
  };
  const Case cases[] = {
      {"missing key file",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" +
           FakeEnvironment::setup_.dir + "/missing.json;" + Common(),
       "HY024", 0},
      {"empty key file",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + empty_key + ";" +
           Common(),
       "HY000", 0},
      {"not JSON",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + not_json + ";" +
           Common(),
       "HY000", 0},
      // Not reached at all: the connection itself failed.
      {"closed token port",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + closed_port + ";" +
           Common(),
       "08001", 0},
      // The token endpoint's refusal in words, not as the JSON it sent.
      {"key signed by another key",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + foreign_key + ";" +
           Common(),
       "42000", 400, "[Tarnwell] invalid_grant: bad signature"},
      {"private key not RSA",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + ec_key + ";" +
           Common(),
       "42000", 400, "[Tarnwell] Invalid ServiceAccountCredentials - not an "
                     "RSA key"},
      {"private key not PEM",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + not_pem_key + ";" +
           Common(),
       "42000", 0,
       "[Tarnwell] Invalid ServiceAccountCredentials - could not parse PEM "
       "to get private key: "},
      {"private key body damaged",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + damaged_key + ";" +
           Common(),
       "42000", 0,
       "[Tarnwell] Invalid ServiceAccountCredentials - could not decode RSA "
       "key: "},
      {"wrong refresh token",
       "DRIVER={Tarnwell};OAuthMechanism=1;KeyFilePath=" + bad_refresh + ";" +
           Common(),
       "42000", 400,
       "[Tarnwell] invalid_grant: unknown client or refresh token"},
      // A key file of the other kind says which mechanism reads it.
      {"user key with mechanism 0",
       "DRIVER={Tarnwell};OAuthMechanism=0;KeyFilePath=" + fake().user_key +
           ";" + Common(),
       "HY000", 0,
       "holds User Account credentials (\"type\": \"authorized_user\"), "
       "which OAuthMechanism=1 (user account) reads; OAuthMechanism=0 "
       "(service account key file) needs Service Account credentials"},
      {"service account key with mechanism 1",
       "DRIVER={Tarnwell};OAuthMechanism=1;KeyFilePath=" + fake().sa_key + ";" +
           Common(),
       "HY000", 0,
       "holds Service Account credentials (\"type\": \"service_account\"), "
       "which OAuthMechanism=0 (service account key file) reads; "
       "OAuthMechanism=1 (user account) needs User Account credentials"},
      {"mechanism 2", "DRIVER={Tarnwell};OAuthMechanism=2;" + Common(),
       "HY024", 0, "Invalid value \"2\" for OAuthMechanism; it takes 0"},
      {"unbalanced brace", "DSN={TarnwellFake", "HY000", 0},
  };
  for (const Form& form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      Fresh();
      EXPECT_EQ(form.DriverConnect(dbc_, c.in, SQL_DRIVER_NOPROMPT, -1,
                                   nullptr, nullptr),
                SQL_ERROR);
      std::string state, message;
      SQLINTEGER native = 0;
      form.FirstDiagnostic(dbc_, &state, &native, &message);
      EXPECT_EQ(state, c.state) << message;
      EXPECT_THAT(message, StartsWith(kDriverPrefix));
      if (c.native != 0) {
        EXPECT_EQ(native, c.native) << message;
      }
      if (c.message != nullptr) {
        EXPECT_THAT(message, HasSubstr(c.message));
      }
      // Not connected: the Driver Manager refuses a statement itself.
      SQLHSTMT statement = SQL_NULL_HSTMT;
      EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_ERROR);
    }
  }
}

TEST_F(ConnectE2eTest, InformationAfterConnecting) {
  ASSERT_EQ(kForms[0].DriverConnect(dbc_, "DSN=TarnwellFake", SQL_DRIVER_NOPROMPT,
                                    -1, nullptr, nullptr),
            SQL_SUCCESS);
  // Integer types read the same through both entry points.
  for (SQLUSMALLINT type : {SQL_MAX_IDENTIFIER_LEN, SQL_TXN_CAPABLE}) {
    SQLUSMALLINT narrow = 0xffff, wide = 0xfffe;
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetInfo(dbc_, type, &narrow, sizeof narrow, &length),
              SQL_SUCCESS);
    EXPECT_EQ(length, 2);
    ASSERT_EQ(SQLGetInfoW(dbc_, type, &wide, sizeof wide, &length),
              SQL_SUCCESS);
    EXPECT_EQ(narrow, wide) << type;
  }
  for (SQLUSMALLINT type : {SQL_GETDATA_EXTENSIONS, SQL_TXN_ISOLATION_OPTION}) {
    SQLUINTEGER narrow = 0xffffffff, wide = 0xfffffffe;
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetInfo(dbc_, type, &narrow, sizeof narrow, &length),
              SQL_SUCCESS);
    EXPECT_EQ(length, 4);
    ASSERT_EQ(SQLGetInfoW(dbc_, type, &wide, sizeof wide, &length),
              SQL_SUCCESS);
    EXPECT_EQ(narrow, wide) << type;
  }
  // A null buffer asks for the length; a short one truncates.
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetInfo(dbc_, SQL_DATA_SOURCE_NAME, nullptr, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(length, 12);  // "TarnwellFake"
  char short_buffer[5] = {0};
  EXPECT_EQ(SQLGetInfo(dbc_, SQL_DATA_SOURCE_NAME, short_buffer,
                       sizeof short_buffer, &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(short_buffer, "Tarn");
  EXPECT_EQ(length, 12);

  SQLUSMALLINT supported = 0;
  ASSERT_EQ(SQLGetFunctions(dbc_, SQL_API_SQLDRIVERCONNECT, &supported),
            SQL_SUCCESS);
  EXPECT_EQ(supported, SQL_TRUE);
  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {0};
  ASSERT_EQ(SQLGetFunctions(dbc_, SQL_API_ODBC3_ALL_FUNCTIONS, bitmap),
            SQL_SUCCESS);
  EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLCONNECT));
  EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLGETCONNECTATTR));
}

// Runs last in this binary (gtest keeps the order of definition).
TEST_F(ConnectE2eTest, ZzNoSecretReachesTheLog) {
  std::string logs = FakeEnvironment::setup_.config.AllLogs();
  ASSERT_FALSE(logs.empty());
  nlohmann::json sa = nlohmann::json::parse(ReadFile(fake().sa_key));
  nlohmann::json user = nlohmann::json::parse(ReadFile(fake().user_key));
  std::string private_key = sa["private_key"];
  // A line of the key's body is enough to tell.
  std::string key_line = private_key.substr(private_key.find('\n') + 1, 40);
  for (const std::string& secret :
       {key_line, std::string(user["client_secret"]),
        std::string(user["refresh_token"]), std::string("pr0xy-s3cret"),
        std::string("fake-access-token-")}) {
    EXPECT_THAT(logs, Not(HasSubstr(secret))) << secret;
  }
}

}  // namespace
