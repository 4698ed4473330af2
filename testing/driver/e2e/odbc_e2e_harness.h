// What the end-to-end tests share: the local service fake as a child
// process, a private unixODBC configuration pointing at it, the fake's
// request record, and UTF-8/UTF-16 helpers for the wide entry points.
// Header-only: each end-to-end test is one binary linked with libodbc.
#ifndef TW_TESTING_DRIVER_E2E_ODBC_E2E_HARNESS_H_
#define TW_TESTING_DRIVER_E2E_ODBC_E2E_HARNESS_H_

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
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

extern char** environ;

namespace korvel {
namespace cloud {
namespace odbc_e2e {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// `tarnwell_fake --seed <seed> --pki-dir <dir> [extra...]`: its JSON line,
// its request record, and a stop by closing its standard input (or a kill).
class TarnwellFakeProcess {
 public:
  explicit TarnwellFakeProcess(const std::string& pki_dir,
                               const std::string& seed = "demo",
                               const std::vector<std::string>& extra = {}) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
        pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> args = {TW_FAKE_PROGRAM, "--seed", seed,
                                     "--pki-dir", pki_dir};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, TW_FAKE_PROGRAM, &actions, nullptr, argv.data(),
                    environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }
  ~TarnwellFakeProcess() { Stop(); }

  // The fake's first line. The bound guards only against a hung fake.
  nlohmann::json ReadLine(std::string* failure) {
    std::string line;
    for (;;) {
      pollfd fd{stdout_, POLLIN, 0};
      if (poll(&fd, 1, 60000) <= 0) break;
      char c;
      if (read(stdout_, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_object()) {
      char buffer[4096];
      ssize_t n = read(stderr_, buffer, sizeof buffer);
      *failure = "no JSON line from tarnwell_fake: " + line + " / stderr: " +
                 std::string(buffer, n > 0 ? n : 0);
    }
    return parsed;
  }

  // Ends the fake at once, as a crash would (SIGKILL), and reaps it.
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Stop();
  }

  // Closes stdin; kills by pid when the fake has not ended in a while.
  void Stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ <= 0) return;
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd fd{pidfd, POLLIN, 0};
      if (poll(&fd, 1, 30000) <= 0) kill(pid_, SIGKILL);
      close(pidfd);
    } else {
      kill(pid_, SIGKILL);
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (stdout_ >= 0) close(stdout_);
    if (stderr_ >= 0) close(stderr_);
    stdout_ = stderr_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
};

// Posts `body` to the fake's knob `path` (such as "/_fake/list_page_size")
// through curl on its plain port; true when the fake answered 200.
inline bool PostKnob(const std::string& http_url, const std::string& path,
                     const std::string& body) {
  std::string command = "curl -s -o /dev/null -w '%{http_code}' -X POST "
                        "-H 'content-type: application/json' -d '" +
                        body + "' '" + http_url + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  if (pipe != nullptr) {
    char buffer[64];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text == "200";
}

// The REST requests the fake has recorded, through curl on its plain port.
inline nlohmann::json RequestRecord(const std::string& http_url) {
  std::string command = "curl -s '" + http_url + "/_fake/requests'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  if (pipe != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return nlohmann::json::parse(text, nullptr, false);
}

struct FakeEndpoints {
  std::string http, https, ca, sa_key, user_key;
  std::string grpcs;  // the gRPC services over TLS, "127.0.0.1:<port>"
};

// odbcinst.ini (driver "Tarnwell", logging on into the directory) and
// odbc.ini, with the Driver Manager's variables and HOME pointed inside,
// before the first Driver Manager call.
class PrivateOdbcConfig {
 public:
  // The data source "TarnwellFake" reads project `catalog`.
  void Write(const std::string& dir, const FakeEndpoints& fake,
             const std::string& catalog) {
    dir_ = dir;
    log_dir_ = dir + "/logs";
    mkdir(log_dir_.c_str(), 0700);
    mkdir((dir + "/home").c_str(), 0700);
    WriteFile(dir + "/odbcinst.ini",
              "[Tarnwell]\nDescription=Tarnwell driver\nDriver=" +
                  std::string(TW_DRIVER_LIBRARY) + "\nLogLevel=3\nLogPath=" +
                  log_dir_ + "\n");
    std::string blank_keys;
    for (const char* key :
         {"Description", "Catalog", "DefaultDataset", "OAuthMechanism",
          "KeyFilePath", "Email", "RefreshToken", "TrustedCerts",
          "UseSystemTrustStore", "SQLDialect", "AllowLargeResults",
          "LargeResultsDatasetId", "LargeResultsTempTableExpirationTime",
          "ProxyHost", "ProxyPort", "ProxyUid", "ProxyPwd_Enc", "LogLevel",
          "LogPath", "LogFileSize", "LogFileCount", "MaxThreads",
          "RowsFetchedPerBlock", "DefaultStringColumnLength"}) {
      blank_keys += std::string(key) + "=\n";
    }
    WriteFile(dir + "/odbc.ini",
              "[TarnwellFake]\nDriver=Tarnwell\nOAuthMechanism=0\nKeyFilePath=" +
                  fake.sa_key + "\nPrivateEndpointLinkUris=TARNWELL=" +
                  fake.https + "\nTrustedCerts=" + fake.ca + "\nCatalog=" +
                  catalog + "\n\n[TarnwellBlank]\nDriver=Tarnwell\n" +
                  blank_keys);
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
  }
  std::string AllLogs() const {
    std::string text;
    FILE* pipe = popen(("cat " + log_dir_ + "/* 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
    return text;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string log_dir_;
};

inline std::u16string ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if (c < 0xE0) { cp = c & 0x1F; n = 2; }
    else if (c < 0xF0) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

inline std::string ToUtf8(const SQLWCHAR* text, size_t units) {
  std::string out;
  for (size_t i = 0; i < units && text[i] != 0; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// SQLExecDirect, or SQLExecDirectW with `text` as UTF-16 when `wide`.
inline SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text,
                            bool wide) {
  if (!wide) {
    std::string copy = text;
    return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(&copy[0]),
                         SQL_NTS);
  }
  std::u16string wide_text = ToUtf16(text);
  return SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR*>(&wide_text[0]),
                        SQL_NTS);
}

// One fake and one private configuration for a whole test binary: a fresh
// directory from `dir_pattern` (mkdtemp form), the fake started with its
// PKI inside, its endpoints read, the configuration written for `catalog`.
// Empty on success, else why it failed.
struct FakeSetup {
  std::string dir;
  TarnwellFakeProcess* fake = nullptr;
  FakeEndpoints endpoints;
  PrivateOdbcConfig config;

  std::string Start(std::string dir_pattern, const std::string& catalog,
                    const std::string& seed = "demo") {
    if (mkdtemp(&dir_pattern[0]) == nullptr) return "mkdtemp failed";
    dir = dir_pattern;
    const std::string pki = dir + "/pki";
    if (mkdir(pki.c_str(), 0700) != 0) return "cannot make " + pki;
    fake = new TarnwellFakeProcess(pki, seed);
    std::string failure;
    nlohmann::json line = fake->ReadLine(&failure);
    if (!line.is_object()) return failure;
    endpoints.http = line["http"];
    endpoints.https = line["https"];
    endpoints.ca = line["ca"];
    endpoints.sa_key = line["sa_key"];
    endpoints.user_key = line["user_key"];
    endpoints.grpcs = line.value("grpcs", std::string());
    config.Write(dir, endpoints, catalog);
    return std::string();
  }
  // Stops the fake and removes the directory; false if removing failed.
  bool Stop() {
    delete fake;
    fake = nullptr;
    if (dir.empty()) return true;
    const std::string command = "rm -rf '" + dir + "'";
    return std::system(command.c_str()) == 0;
  }
};

// POSTs `body` to one of the fake's loopback control routes (such as
// "/_fake/wait_held") through curl on its plain port; the answer's body.
inline std::string PostToFake(const FakeSetup& setup, const std::string& route,
                              const std::string& body) {
  const std::string command = "curl -s -X POST -d '" + body + "' '" +
                              setup.endpoints.http + route + "'";
  std::string answer;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answer;
  char buffer[1024];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    answer.append(buffer, n);
  }
  pclose(pipe);
  return answer;
}

// The first diagnostic record on a handle; both empty when it has none.
struct Diagnostic {
  std::string state;
  std::string message;
};

inline Diagnostic FirstDiagnostic(SQLSMALLINT handle_type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLCHAR message[1024] = {};
  if (!SQL_SUCCEEDED(SQLGetDiagRec(handle_type, handle, 1, state, &native,
                                   message, sizeof message, &length))) {
    return {};
  }
  return {reinterpret_cast<char*>(state), reinterpret_cast<char*>(message)};
}

inline std::string FirstState(SQLSMALLINT handle_type, SQLHANDLE handle) {
  return FirstDiagnostic(handle_type, handle).state;
}

// A shell command's exit status (-1 when it did not exit) and its output,
// standard error included.
struct CommandRun {
  int status = -1;
  std::string output;
};

inline CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.output.append(buffer, n);
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// `command` with `input` on its standard input (a file in the setup's
// directory). A client that never stops (printing forever) fails the case
// instead of filling the memory: its run is bounded in time and in output.
// The status is the pipeline's (head's), so a failing command shows in its
// output, not in the status.
inline CommandRun RunCommand(const FakeSetup& setup, const std::string& command,
                             const std::string& input) {
  const std::string input_file = setup.dir + "/input.txt";
  WriteFile(input_file, input);
  return RunCommand("timeout 120 " + command + " <'" + input_file +
                    "' 2>&1 | head -c 1000000");
}

// Whether the Driver Manager serialises calls on a handle. The tests whose
// second thread must reach the driver while another call runs (SQLCancel,
// a free during a call) switch that lock off (Threading=0).
enum class DriverManagerLock { kOn, kOff };

// One fake and one private configuration for the whole test binary, as a
// gtest global environment; the tests reach it through `setup_`.
class FakeEnvironment : public ::testing::Environment {
 public:
  explicit FakeEnvironment(std::string dir_pattern, std::string catalog,
                           std::string seed = "demo",
                           DriverManagerLock lock = DriverManagerLock::kOn)
      : dir_pattern_(std::move(dir_pattern)),
        catalog_(std::move(catalog)),
        seed_(std::move(seed)),
        lock_(lock) {}

  void SetUp() override {
    ASSERT_EQ(setup_.Start(dir_pattern_, catalog_, seed_), "");
    if (lock_ == DriverManagerLock::kOff) {
      std::ofstream(setup_.dir + "/odbcinst.ini", std::ios::app)
          << "Threading=0\n";
    }
  }
  void TearDown() override {
    EXPECT_TRUE(setup_.Stop()) << "could not remove " << setup_.dir;
  }

  inline static FakeSetup setup_;

 private:
  std::string dir_pattern_;
  std::string catalog_;
  std::string seed_;
  DriverManagerLock lock_;
};

// A fixture connected to the data source "TarnwellFake" through an ODBC 3
// environment for each test; disconnects and frees both after it. `Base`
// is ::testing::Test or a ::testing::TestWithParam.
template <typename Base = ::testing::Test>
class ConnectedTest : public Base {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_SUCCESS);
    SQLCHAR dsn[] = "DSN=TarnwellFake";
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, dsn, SQL_NTS, nullptr, 0,
                                       nullptr, SQL_DRIVER_NOPROMPT)));
  }
  void TearDown() override {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  // A further statement on the connection; the caller frees it.
  SQLHSTMT NewStatement() {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_SUCCESS);
    return statement;
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// The same with one statement allocated for each test in `statement_`
// (freed after it unless the test freed it and set it to null).
template <typename Base = ::testing::Test>
class ConnectedStatementTest : public ConnectedTest<Base> {
 protected:
  void SetUp() override {
    ConnectedTest<Base>::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, this->dbc_, &statement_),
              SQL_SUCCESS);
  }
  void TearDown() override {
    if (statement_ != SQL_NULL_HSTMT)
      SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    ConnectedTest<Base>::TearDown();
  }

  SQLHSTMT statement_ = SQL_NULL_HSTMT;
};

// isql, iusql and python3 are not built with the sanitizers: a driver built
// with them cannot be loaded into those programs, so the sanitizer builds
// skip these cases (the other end-to-end tests load it into their own,
// instrumented binaries).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kInstrumentedDriver = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kInstrumentedDriver = true;
#else
inline constexpr bool kInstrumentedDriver = false;
#endif
#else
inline constexpr bool kInstrumentedDriver = false;
#endif

// Runs the pyodbc case script `script` of testing/driver/e2e in the source
// tree `source` under /usr/bin/python3, with the data source TarnwellFake
// and the fake's plain HTTP address as its arguments.
inline CommandRun RunPyodbcCases(const char* source,
                                 const std::string& script) {
  return RunCommand("/usr/bin/python3 '" + std::string(source) +
                    "/testing/driver/e2e/" + script + "' TarnwellFake '" +
                    FakeEnvironment::setup_.endpoints.http + "'");
}

}  // namespace odbc_e2e
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_E2E_ODBC_E2E_HARNESS_H_
