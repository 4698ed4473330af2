// Loads the driver through the unixODBC Driver Manager with a private
// odbcinst.ini/odbc.ini and checks what an application sees: the exported
// symbol set, connecting through the narrow and wide entry points, and the
// driver's diagnostics read back through both.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The tests look for this as a substring, so other text may stand in front of it in a diagnostic,
// but the trailing space has to match.
constexpr char kDriverPrefix[] = "[Korvel][ODBC Tarnwell Driver] ";

// mkdtemp replaces the six X characters in place, hence the writable string. Without TMPDIR the
// pattern is "/tmp/tw_e2e_XXXXXX". An empty result means failure, which the caller has to check.
std::string MakeTempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") +
                        "/tw_e2e_XXXXXX";
  char* made = mkdtemp(&pattern[0]);
  return made != nullptr ? std::string(made) : std::string();
}

// Registers the built library as driver "Tarnwell" and DSN "TarnwellTest"
// before the Driver Manager reads any configuration.
class DriverManagerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    log_dir_ = dir_ + "/logs";
    ASSERT_EQ(mkdir(log_dir_.c_str(), 0700), 0);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // well before a test allocates its first handle.
    std::ofstream(dir_ + "/odbcinst.ini")
        << "[Tarnwell]\nDescription=Tarnwell test driver\nDriver="
        << TW_DRIVER_LIBRARY << "\nLogLevel=3\nLogPath=" << log_dir_ << "\n";
    std::ofstream(dir_ + "/odbc.ini")
        << "[TarnwellTest]\nDriver=Tarnwell\nDescription=test\n";
    // unixODBC joins the first two into the path of odbcinst.ini, a directory and a file name,
    // while ODBCINI holds a full path. The last argument 1 replaces values inherited from the
    // caller's shell.
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
  }
  // rmdir removes only empty directories, so this works from the inside out: log files, log
  // directory, the two ini files, then the root. A new file written by SetUp needs its own unlink
  // here.
  void TearDown() override {
    if (DIR* logs = opendir(log_dir_.c_str())) {
      while (dirent* entry = readdir(logs)) {
        if (entry->d_name[0] != '.') unlink((log_dir_ + "/" + entry->d_name).c_str());
      }
      closedir(logs);
    }
    rmdir(log_dir_.c_str());
    unlink((dir_ + "/odbcinst.ini").c_str());
    unlink((dir_ + "/odbc.ini").c_str());
    rmdir(dir_.c_str());
  }

  // Static because the tests have no pointer to the environment object. The path is empty until
  // SetUp has run.
  static const std::string& LogDir() { return log_dir_; }

 private:
  std::string dir_;
  static std::string log_dir_;
};

std::string DriverManagerEnvironment::log_dir_;

// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DriverManagerEnvironment);

class DriverManagerTest : public ::testing::Test {
 protected:
  // The order is fixed by ODBC: a connection can be allocated only after the environment has its
  // version set. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetEnvAttr(
        env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));
  }
  // The connection goes first, since an environment that still has connections cannot be freed.
  // There is no SQLDisconnect because the tests on this fixture expect their connect to fail.
  void TearDown() override {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// Widens one char to one unit, which is correct only for ASCII input.
std::u16string ToUtf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Stops at the first zero unit or at `length` units, whichever comes first: the six units of a
// state buffer give "HY024". A unit outside ASCII becomes one '?', so the result's size still
// equals the number of units read.
std::string FromUtf16(const SQLWCHAR* text, SQLSMALLINT length) {
  std::string out;
  for (SQLSMALLINT i = 0; i < length && text[i] != 0; ++i) {
    out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  }
  return out;
}

struct ConnectCase {
  // Becomes the test name's suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* connection_string;
};

class DriverConnectTest : public DriverManagerTest,
                          public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(DriverConnectTest, NarrowReachesTheDriverAndReadsItsDiagnostic) {
  SQLCHAR out[256] = {0};
  SQLSMALLINT out_length = 0;
  std::string in = GetParam().connection_string;
  SQLRETURN rc = SQLDriverConnect(
      dbc_, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS, out,
      sizeof(out), &out_length, SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(rc, SQL_ERROR);

  SQLCHAR state[6] = {0};
  SQLINTEGER native = -1;
  SQLCHAR message[512] = {0};
  SQLSMALLINT message_length = 0;
  // Exactly SQL_SUCCESS is required: a message cut to fit the buffer would return
  // SQL_SUCCESS_WITH_INFO and make the length check below meaningless.
  ASSERT_EQ(SQLGetDiagRec(SQL_HANDLE_DBC, dbc_, 1, state, &native, message,
                          sizeof(message), &message_length),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY024");
  const std::string text(reinterpret_cast<char*>(message));
  EXPECT_THAT(text, HasSubstr(std::string(kDriverPrefix) +
                              "KeyFilePath is empty, but OAuthMechanism=0"));
  EXPECT_EQ(message_length, static_cast<SQLSMALLINT>(text.size()));
}

TEST_P(DriverConnectTest, WideReachesTheDriverAndReadsItsDiagnostic) {
  std::u16string in = ToUtf16(GetParam().connection_string);
  SQLWCHAR out[256] = {0};
  SQLSMALLINT out_length = 0;
  // The wide call takes its buffer length in characters, so 256 is passed; sizeof(out) would claim
  // more room than there is.
  SQLRETURN rc = SQLDriverConnectW(
      dbc_, nullptr, reinterpret_cast<SQLWCHAR*>(&in[0]), SQL_NTS, out, 256,
      &out_length, SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(rc, SQL_ERROR);

  SQLWCHAR state[6] = {0};
  SQLINTEGER native = -1;
  SQLWCHAR message[512] = {0};
  SQLSMALLINT message_length = 0;
  ASSERT_EQ(SQLGetDiagRecW(SQL_HANDLE_DBC, dbc_, 1, state, &native, message,
                           512, &message_length),
            SQL_SUCCESS);
  EXPECT_EQ(FromUtf16(state, 6), "HY024");
  const std::string text = FromUtf16(message, 512);
  EXPECT_THAT(text, HasSubstr(std::string(kDriverPrefix) +
                              "KeyFilePath is empty, but OAuthMechanism=0"));
  // The reported length counts characters, not bytes and not the terminator.
  EXPECT_EQ(message_length, static_cast<SQLSMALLINT>(text.size()));
}

// Two cases times two TEST_P bodies give four tests, with names ending in "/Driver" and "/Dsn".
INSTANTIATE_TEST_SUITE_P(
    ByDriverAndByDsn, DriverConnectTest,
    ::testing::Values(ConnectCase{"Driver", "DRIVER={Tarnwell};"},
                      ConnectCase{"Dsn", "DSN=TarnwellTest;"}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(DriverManagerTest, DiagFieldReadsTheDriverRecord) {
  std::string in = "DRIVER={Tarnwell};";
  ASSERT_EQ(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]),
                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
            SQL_ERROR);
  SQLCHAR text[256] = {0};
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetDiagField(SQL_HANDLE_DBC, dbc_, 1, SQL_DIAG_SQLSTATE, text,
                            sizeof(text), &length),
            SQL_SUCCESS);
  // No key file for the default mechanism: a setting the connect refuses.
  EXPECT_STREQ(reinterpret_cast<char*>(text), "HY024");
  // Reuses the buffer that held the state, so the state has to be checked before this call.
  ASSERT_EQ(SQLGetDiagField(SQL_HANDLE_DBC, dbc_, 1, SQL_DIAG_MESSAGE_TEXT,
                            text, sizeof(text), &length),
            SQL_SUCCESS);
  EXPECT_THAT(reinterpret_cast<char*>(text), HasSubstr(kDriverPrefix));
}

TEST_F(DriverManagerTest, ConnectWithEmptyUserReachesTheDriver) {
  std::u16string dsn = ToUtf16("TarnwellTest");
  // Connects through the wide call with null user and password; the diagnostic is then read
  // through the narrow one, so this also crosses the two forms.
  SQLRETURN rc = SQLConnectW(dbc_, reinterpret_cast<SQLWCHAR*>(&dsn[0]),
                             SQL_NTS, nullptr, 0, nullptr, 0);
  EXPECT_EQ(rc, SQL_ERROR);
  SQLCHAR state[6] = {0};
  SQLCHAR message[512] = {0};
  ASSERT_EQ(SQLGetDiagRec(SQL_HANDLE_DBC, dbc_, 1, state, nullptr, message,
                          sizeof(message), nullptr),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY024");
  EXPECT_THAT(reinterpret_cast<char*>(message), HasSubstr(kDriverPrefix));
}

// Loading the driver asks gRPC for the native resolver; the driver's
// odbcinst.ini section turns its log on.
TEST_F(DriverManagerTest, LoadTimeSettingsAndDriverLog) {
  std::string in = "DRIVER={Tarnwell};";
  // The connect fails but has to come first: it makes the Driver Manager load the library into
  // this process, where getenv can then see what loading set.
  ASSERT_EQ(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]),
                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
            SQL_ERROR);
  const char* resolver = getenv("GRPC_DNS_RESOLVER");
  ASSERT_NE(resolver, nullptr);
  EXPECT_STREQ(resolver, "native");

  std::string log_text;
  // If the directory cannot be opened, the text stays empty and the last check fails. Files are
  // joined in whatever order readdir gives, which is enough for a substring search.
  if (DIR* logs = opendir(DriverManagerEnvironment::LogDir().c_str())) {
    while (dirent* entry = readdir(logs)) {
      const std::string name = entry->d_name;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (name.rfind("odbcdriverfortarnwell_", 0) != 0) continue;
      struct stat info;
      const std::string path = DriverManagerEnvironment::LogDir() + "/" + name;
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      // The mask drops the file type bits; what remains must be read and write for the owner
      // alone.
      EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
      std::ifstream file(path);
      log_text.append(std::istreambuf_iterator<char>(file), {});
    }
    closedir(logs);
  }
  EXPECT_THAT(log_text, HasSubstr("SQLDriverConnectInternal:: Start"));
}

// Reads one name per line, skipping blank lines and those starting with '#'. A file that cannot be
// opened gives an empty set, caught by the size check in the test.
std::set<std::string> ReadExpectedExports() {
  const char* source = getenv("TW_SOURCE_DIR");
  std::ifstream in(std::string(source != nullptr ? source : ".") +
                   "/testing/driver/e2e/expected_exports.txt");
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

std::set<std::string> ReadDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A line such as "0000000000001a20 T SQLFetch" yields "SQLFetch"; one with fewer than three
    // fields is ignored.
    if (fields >> address >> kind >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(ExportedSymbols, ExactlyTheOdbcNamesAndConfigDsn) {
  const std::set<std::string> expected = ReadExpectedExports();
  // Keeps two empty sets, from an unreadable list and a failed nm, from comparing equal. Adding or
  // removing an export means changing both the list and this count.
  ASSERT_EQ(expected.size(), 121u);
  EXPECT_EQ(ReadDynamicSymbols(TW_DRIVER_LIBRARY), expected);
}

}  // namespace
