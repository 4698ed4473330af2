// The application's time-outs and SQLCancel bound every call, through the
// unixODBC Driver Manager against the local service fake and tiny
// listeners of this test: a query time-out ends a slow submit, a slow page
// read (of the read-ahead thread) and a held job with HYT00; the login
// time-out ends a connect whose token endpoint is silent; the connection
// time-out ends a catalog call with HYT01; SQLCancel from another thread
// ends a slow submit, a slow page read and a page read in retry sleeps with
// HY008 and leaves the statement reusable; freeing a statement whose
// read-ahead sleeps returns at once; a service that cannot be reached
// (closed port, silent listener, junk instead of TLS, plain HTTP to a TLS
// port) fails with 08001 at connect and 08S01 later, naming the endpoint.
//
// Calls run from several threads: labelled for ThreadSanitizer.
//
// Elapsed times are only bounded far above what each case should take.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::Diagnostic;
using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;
using ::korvel::cloud::odbc_e2e::ReadFile;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::WriteFile;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

using ::korvel::cloud::odbc_e2e::DriverManagerLock;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

// SQLCancel must reach the driver while another thread's call runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_bounds_e2e_XXXXXX", "demo-project", "demo",
                        DriverManagerLock::kOff));

const std::string& FakeHttp() { return FakeEnvironment::setup_.endpoints.http; }

void PostToFake(const std::string& route, const std::string& body) {
  const std::string command = "curl -s -o /dev/null -X POST -d '" + body +
                              "' '" + FakeHttp() + route + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Waits until the fake has recorded a call of `endpoint` (with `status`
// when not 0). The fake records a call before it delays its answer.
bool AwaitRecordedCall(const std::string& endpoint, int status = 0) {
  const auto give_up = Clock::now() + seconds(60);
  while (Clock::now() < give_up) {
    const nlohmann::json record = RequestRecord(FakeHttp());
    if (record.is_object()) {
      for (const auto& call : record["requests"]) {
        if (call["endpoint"] == endpoint &&
            (status == 0 || call["status"] == status)) {
          return true;
        }
      }
    }
    std::this_thread::yield();
  }
  return false;
}

int RecordedCalls(const std::string& endpoint) {
  int count = 0;
  const nlohmann::json record = RequestRecord(FakeHttp());
  for (const auto& call : record["requests"]) {
    count += call["endpoint"] == endpoint ? 1 : 0;
  }
  return count;
}

// A socket on 127.0.0.1 that either refuses (closed before use), never
// answers (listening, never accepting), or answers every connection with
// bytes that are no TLS.
class TinyListener {
 public:
  enum Mode { kClosed, kSilent, kJunk };
  explicit TinyListener(Mode mode) : mode_(mode) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (mode_ == kClosed) {
      close(fd_);
      fd_ = -1;
      return;
    }
    listen(fd_, 64);
    if (mode_ == kJunk) {
      junk_ = std::thread([this] {
        for (;;) {
          int client = accept(fd_, nullptr, nullptr);
          if (client < 0 || stopping_) {
            if (client >= 0) close(client);
            return;
          }
          static const char kJunk[] = "this is no TLS at all\r\n\r\n";
          (void)write(client, kJunk, sizeof kJunk - 1);
          close(client);
        }
      });
    }
  }
  ~TinyListener() {
    stopping_ = true;
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
    if (junk_.joinable()) junk_.join();
    if (fd_ >= 0) close(fd_);
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string Authority() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  Mode mode_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread junk_;
};

// A key file like the fake's whose grants go to `token_uri`.
std::string KeyFileWithTokenUri(const std::string& token_uri,
                                const std::string& name) {
  nlohmann::json key =
      nlohmann::json::parse(ReadFile(FakeEnvironment::setup_.endpoints.sa_key));
  key["token_uri"] = token_uri;
  const std::string path = FakeEnvironment::setup_.dir + "/" + name + ".json";
  WriteFile(path, key.dump());
  return path;
}

// One environment and connection; `extra` is appended to the DSN's
// connection string, `before` runs on the connection before it connects.
class Connection {
 public:
  Connection() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  }
  ~Connection() {
    if (statement_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  SQLRETURN Connect(const std::string& extra = {}) {
    std::string text = "DSN=TarnwellFake;" + extra;
    SQLRETURN rc = SQLDriverConnect(
        dbc_, nullptr, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS, nullptr,
        0, nullptr, SQL_DRIVER_NOPROMPT);
    connected_ = SQL_SUCCEEDED(rc);
    if (connected_) SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement_);
    return rc;
  }
  void SetConnectAttribute(SQLINTEGER attribute, SQLULEN value) {
    ASSERT_EQ(SQLSetConnectAttr(dbc_, attribute,
                                reinterpret_cast<SQLPOINTER>(value), 0),
              SQL_SUCCESS);
  }
  void SetQueryTimeout(SQLULEN seconds_value) {
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_QUERY_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(seconds_value), 0),
              SQL_SUCCESS);
  }
  SQLRETURN ExecDirect(std::string text) {
    return SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&text[0]),
                         SQL_NTS);
  }
  Diagnostic ConnectionDiagnostic() const {
    return FirstDiagnostic(SQL_HANDLE_DBC, dbc_);
  }
  Diagnostic StatementDiagnostic() const {
    return FirstDiagnostic(SQL_HANDLE_STMT, statement_);
  }
  SQLHDBC dbc() const { return dbc_; }
  SQLHSTMT statement() const { return statement_; }
  // Frees the statement now; the destructor then leaves it alone.
  void FreeStatement() {
    SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = SQL_NULL_HSTMT;
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  bool connected_ = false;
};

constexpr char kThreeRows[] =
    "SELECT customer_id FROM `shop.customers` ORDER BY customer_id";

// Executes the three-row query in pages of one row and fetches the first
// row; the read-ahead thread then reads the later pages.
void ExecuteAndFetchFirstRow(Connection& c) {
  ASSERT_TRUE(SQL_SUCCEEDED(c.ExecDirect(kThreeRows)))
      << c.StatementDiagnostic().message;
  ASSERT_EQ(SQLFetch(c.statement()), SQL_SUCCESS)
      << c.StatementDiagnostic().message;
}

class CallBoundsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { PostToFake("/_fake/reset", "{}"); }
  void TearDown() override { PostToFake("/_fake/reset", "{}"); }
};

// What a case does that the bound must end: the submit, or the read of the
// second page (by the read-ahead thread, which the fetch waits for).
enum class Op { kExecute, kFetch };

SQLRETURN RunOp(Connection& c, Op op) {
  if (op == Op::kExecute) return c.ExecDirect(kThreeRows);
  return SQLFetch(c.statement());
}

// Knobs that make the step slow: a delay of a minute, or service errors
// whose retries sleep for longer than that.
struct SlowCase {
  const char* name;
  Op op;
  const char* knobs;
  const char* endpoint;
  int recorded_status;  // the call to wait for before cancelling
};

const SlowCase kSlowCases[] = {
    {"slow submit", Op::kExecute,
     R"({"endpoint": "jobs.query", "delay_ms": 60000})", "jobs.query", 0},
    {"slow page read ahead", Op::kFetch,
     R"({"endpoint": "jobs.getQueryResults", "delay_ms": 60000, "page_size": 1})",
     "jobs.getQueryResults", 0},
    {"page read in retry sleeps", Op::kFetch,
     R"({"endpoint": "jobs.getQueryResults", "page_size": 1,
         "fail": {"count": 1000, "status": 503}})",
     "jobs.getQueryResults", 503},
};

void Prepare(Connection& c, const SlowCase& slow) {
  PostToFake("/_fake/knobs", R"({"page_size": 1})");
  if (slow.op == Op::kFetch) {
    PostToFake("/_fake/knobs", slow.knobs);
    ExecuteAndFetchFirstRow(c);
  } else {
    PostToFake("/_fake/knobs", slow.knobs);
  }
}

// SQL_ATTR_QUERY_TIMEOUT of one second ends each slow step with HYT00.
TEST_F(CallBoundsE2eTest, QueryTimeoutEndsEverySlowStep) {
  for (const SlowCase& slow : kSlowCases) {
    SCOPED_TRACE(slow.name);
    PostToFake("/_fake/reset", "{}");
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Connect()));
    c.SetQueryTimeout(1);
    Prepare(c, slow);
    const auto start = Clock::now();
    EXPECT_EQ(RunOp(c, slow.op), SQL_ERROR);
    EXPECT_LT(Clock::now() - start, seconds(10));
    EXPECT_EQ(c.StatementDiagnostic().state, "HYT00")
        << c.StatementDiagnostic().message;
  }
}

// A job the service holds running past the query time-out: HYT00, and the
// job is cancelled at the service.
TEST_F(CallBoundsE2eTest, QueryTimeoutCancelsTheHeldJob) {
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Connect()));
  c.SetQueryTimeout(1);
  PostToFake("/_fake/knobs", R"({"hold_jobs": true})");
  const auto start = Clock::now();
  EXPECT_EQ(c.ExecDirect("SELECT 1 AS one"), SQL_ERROR);
  EXPECT_LT(Clock::now() - start, seconds(10));
  EXPECT_EQ(c.StatementDiagnostic().state, "HYT00");
  EXPECT_EQ(RecordedCalls("jobs.cancel"), 1);
}

// SQLCancel from another thread ends each slow step with HY008 quickly,
// and the statement runs a query afterwards.
TEST_F(CallBoundsE2eTest, CancelFromAnotherThreadEndsEverySlowStep) {
  for (const SlowCase& slow : kSlowCases) {
    SCOPED_TRACE(slow.name);
    PostToFake("/_fake/reset", "{}");
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Connect()));
    Prepare(c, slow);
    std::atomic<SQLRETURN> rc{SQL_SUCCESS};
    std::thread running([&] { rc = RunOp(c, slow.op); });
    ASSERT_TRUE(AwaitRecordedCall(slow.endpoint, slow.recorded_status));
    const auto cancelled_at = Clock::now();
    EXPECT_EQ(SQLCancel(c.statement()), SQL_SUCCESS);
    running.join();
    EXPECT_LT(Clock::now() - cancelled_at, seconds(10));
    EXPECT_EQ(rc.load(), SQL_ERROR);
    EXPECT_EQ(c.StatementDiagnostic().state, "HY008")
        << c.StatementDiagnostic().message;

    PostToFake("/_fake/reset", "{}");
    SQLFreeStmt(c.statement(), SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(c.ExecDirect("SELECT 7 AS seven")))
        << c.StatementDiagnostic().message;
    EXPECT_EQ(SQLFetch(c.statement()), SQL_SUCCESS);
  }
}

// Freeing or closing a statement whose read-ahead thread sleeps between
// retries returns at once.
TEST_F(CallBoundsE2eTest, FreeOrCloseWhileTheReadAheadSleeps) {
  for (const bool free_handle : {true, false}) {
    SCOPED_TRACE(free_handle ? "free" : "close");
    PostToFake("/_fake/reset", "{}");
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Connect()));
    Prepare(c, kSlowCases[2]);
    ASSERT_TRUE(AwaitRecordedCall("jobs.getQueryResults", 503));
    const auto start = Clock::now();
    if (free_handle) {
      c.FreeStatement();
    } else {
      EXPECT_EQ(SQLFreeStmt(c.statement(), SQL_CLOSE), SQL_SUCCESS);
    }
    EXPECT_LT(Clock::now() - start, seconds(10));
  }
}

// SQL_ATTR_CONNECTION_TIMEOUT bounds a catalog call: HYT01.
TEST_F(CallBoundsE2eTest, ConnectionTimeoutEndsACatalogCall) {
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Connect()));
  c.SetConnectAttribute(SQL_ATTR_CONNECTION_TIMEOUT, 1);
  PostToFake("/_fake/knobs", R"({"endpoint": "datasets.list", "delay_ms": 60000})");
  PostToFake("/_fake/knobs", R"({"endpoint": "tables.list", "delay_ms": 60000})");
  const auto start = Clock::now();
  EXPECT_EQ(SQLTables(c.statement(), nullptr, 0, nullptr, 0, nullptr, 0,
                      nullptr, 0),
            SQL_ERROR);
  EXPECT_LT(Clock::now() - start, seconds(10));
  EXPECT_EQ(c.StatementDiagnostic().state, "HYT01")
      << c.StatementDiagnostic().message;
}

// SQL_ATTR_LOGIN_TIMEOUT bounds a connect whose token endpoint is silent.
TEST_F(CallBoundsE2eTest, LoginTimeoutEndsASilentTokenFetch) {
  TinyListener silent(TinyListener::kSilent);
  Connection c;
  c.SetConnectAttribute(SQL_ATTR_LOGIN_TIMEOUT, 1);
  const std::string key = KeyFileWithTokenUri(silent.Url() + "/token", "silent");
  const auto start = Clock::now();
  EXPECT_EQ(c.Connect("KeyFilePath=" + key), SQL_ERROR);
  EXPECT_LT(Clock::now() - start, seconds(10));
  EXPECT_EQ(c.ConnectionDiagnostic().state, "HYT00")
      << c.ConnectionDiagnostic().message;
}

// The ways a service endpoint can be unreachable, as a service endpoint.
struct Unreachable {
  const char* name;
  std::string endpoint;   // the endpoint setting
  std::string authority;  // what the message must name
  // Never reached at all (refused, TLS refused, no HTTP answer): the
  // connect itself fails with 08001 naming the endpoint. A silent one
  // connects, and its first call is bounded.
  bool connect_fails = false;
};

// A connect to an endpoint that cannot be reached at all fails at once.
void ExpectConnectRefused(const Unreachable& u, const Diagnostic& d) {
  EXPECT_EQ(d.state, "08001") << d.message;
  EXPECT_THAT(d.message, HasSubstr(u.authority));
  EXPECT_THAT(d.message, HasSubstr("transport error"));
}

// With a query time-out of one second each unreachable endpoint ends the
// first query with HYT00 in time.
TEST_F(CallBoundsE2eTest, QueryTimeoutBoundsAnUnreachableService) {
  TinyListener closed(TinyListener::kClosed);
  TinyListener silent(TinyListener::kSilent);
  TinyListener junk(TinyListener::kJunk);
  std::string tls = FakeEnvironment::setup_.endpoints.https;
  const std::string plain_to_tls = "http://" + tls.substr(tls.find("://") + 3);
  const Unreachable cases[] = {
      {"closed port", closed.Url(), closed.Authority(), true},
      {"silent listener", silent.Url(), silent.Authority()},
      {"junk instead of TLS", junk.Url(), junk.Authority(), true},
      {"plain HTTP to a TLS port", plain_to_tls, "", true},
  };
  for (const Unreachable& u : cases) {
    SCOPED_TRACE(u.name);
    Connection c;
    const bool connected = SQL_SUCCEEDED(
        c.Connect("PrivateEndpointLinkUris=TARNWELL=" + u.endpoint));
    if (u.connect_fails) {
      EXPECT_FALSE(connected);
      ExpectConnectRefused(u, c.ConnectionDiagnostic());
      continue;
    }
    ASSERT_TRUE(connected) << c.ConnectionDiagnostic().message;
    c.SetQueryTimeout(1);
    const auto start = Clock::now();
    EXPECT_EQ(c.ExecDirect("SELECT 1 AS one"), SQL_ERROR);
    EXPECT_LT(Clock::now() - start, seconds(10));
    const Diagnostic d = c.StatementDiagnostic();
    EXPECT_THAT(d.state, ::testing::AnyOf("HYT00", "08S01")) << d.message;
  }
}

// Without any time-out an unreachable service ends the first call that
// needs it within a few minutes instead of the half hour of retries:
// 08S01 for a query, 08001 for a connect whose token endpoint is
// unreachable; the message names the endpoint and the transport error.
// The cases run side by side.
TEST_F(CallBoundsE2eTest, UnreachableServiceFailsTheFirstCall) {
  TinyListener closed(TinyListener::kClosed);
  TinyListener silent(TinyListener::kSilent);
  TinyListener junk(TinyListener::kJunk);
  TinyListener closed_token(TinyListener::kClosed);
  std::string tls = FakeEnvironment::setup_.endpoints.https;
  const std::string authority_of_tls = tls.substr(tls.find("://") + 3);
  const Unreachable cases[] = {
      {"closed port", closed.Url(), closed.Authority(), true},
      {"silent listener", silent.Url(), silent.Authority()},
      {"junk instead of TLS", junk.Url(), junk.Authority(), true},
      {"plain HTTP to a TLS port", "http://" + authority_of_tls,
       authority_of_tls, true},
  };
  const std::string token_key =
      KeyFileWithTokenUri(closed_token.Url() + "/token", "closed");
  std::vector<Diagnostic> results(std::size(cases) + 1);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    threads.emplace_back([&, i] {
      Connection c;
      if (!SQL_SUCCEEDED(c.Connect("PrivateEndpointLinkUris=TARNWELL=" +
                                   cases[i].endpoint))) {
        results[i] = c.ConnectionDiagnostic();
        return;
      }
      if (c.ExecDirect("SELECT 1 AS one") == SQL_ERROR) {
        results[i] = c.StatementDiagnostic();
      }
    });
  }
  threads.emplace_back([&] {
    Connection c;
    if (c.Connect("KeyFilePath=" + token_key) == SQL_ERROR) {
      results.back() = c.ConnectionDiagnostic();
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_LT(Clock::now() - start, std::chrono::minutes(20));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (cases[i].connect_fails) {
      ExpectConnectRefused(cases[i], results[i]);
      continue;
    }
    EXPECT_EQ(results[i].state, "08S01") << results[i].message;
    EXPECT_THAT(results[i].message, HasSubstr(cases[i].authority));
  }
  EXPECT_EQ(results.back().state, "08001") << results.back().message;
  EXPECT_THAT(results.back().message, HasSubstr(closed_token.Authority()));
}

}  // namespace
