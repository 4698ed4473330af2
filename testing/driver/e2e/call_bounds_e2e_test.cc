// The application's time-outs and SQLCancel bound every call, through the
// unixODBC Driver Manager against the local service fake and tiny
// listeners of this test: a query time-out ends a slow submit, a slow page
// read (of the read-ahead thread) and a held job with HYT00; the login
// time-out ends a connect whose token endpoint is silent; the connection
// time-out ends a catalog call with HYT01; SQLCancel from another thread
// ends a slow submit, a slow page read and a page read in retry sleeps with
// HY008 and leaves the statement reusable; a cancel or time-out while the
// statement is being submitted reports what the service did with it
// (nothing sent, answered in time, still running, no answer); freeing a
// statement whose
// read-ahead sleeps returns at once; a service that cannot be reached
// (closed port, silent listener, junk instead of TLS, plain HTTP to a TLS
// port) fails with 08001 at connect and 08S01 later, naming the endpoint.
//
// Calls run from several threads: labelled for ThreadSanitizer.
//
// Elapsed times are bounded by what the README promises.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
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
using std::chrono::milliseconds;
using std::chrono::seconds;

// What the README promises: SQLCancel ends a waiting call within a second,
// and one whose statement was already sent after the 2 seconds it waits for
// the service's answer, plus that second.
constexpr auto kCancelPromise = seconds(1);
constexpr auto kSentCancelPromise = seconds(3);
// An unreachable service fails the first call after 2 minutes of attempts.
constexpr auto kUnreachablePromise = std::chrono::minutes(2) + seconds(20);

// A thread joined whatever way the scope ends, so that a failed ASSERT
// reports instead of terminating the process.
class ScopedThread {
 public:
  template <typename F>
  explicit ScopedThread(F&& body) : thread_(std::forward<F>(body)) {}
  ScopedThread(ScopedThread&&) = default;
  ScopedThread& operator=(ScopedThread&&) = delete;
  ~ScopedThread() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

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
// answers (listening, never accepting), answers every connection with
// bytes that are no TLS, or accepts connections and never answers (a TLS
// handshake that never ends: nothing of a request gets past it).
class TinyListener {
 public:
  enum Mode { kClosed, kSilent, kJunk, kMute };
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
    if (mode_ == kJunk || mode_ == kMute) {
      junk_ = std::thread([this] {
        for (;;) {
          int client = accept(fd_, nullptr, nullptr);
          if (client < 0 || stopping_) {
            if (client >= 0) close(client);
            return;
          }
          if (mode_ == kMute) {
            std::lock_guard<std::mutex> lock(mu_);
            held_.push_back(client);
            accepted_.notify_all();
            continue;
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
    for (int client : held_) close(client);
  }
  // The connections accepted so far (kMute).
  std::size_t Accepted() {
    std::lock_guard<std::mutex> lock(mu_);
    return held_.size();
  }
  // Waits until `count` connections were accepted (kMute).
  bool AwaitConnections(std::size_t count) {
    std::unique_lock<std::mutex> lock(mu_);
    return accepted_.wait_for(lock, seconds(60),
                              [&] { return held_.size() >= count; });
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string Authority() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  Mode mode_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable accepted_;
  std::vector<int> held_;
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
  // The statement was on the wire when the call stopped: the call waits for
  // its answer a while and says that it may have run.
  bool sent;
};

const SlowCase kSlowCases[] = {
    {"slow submit", Op::kExecute,
     R"({"endpoint": "jobs.query", "delay_ms": 60000})", "jobs.query", 0, true},
    {"slow page read ahead", Op::kFetch,
     R"({"endpoint": "jobs.getQueryResults", "delay_ms": 60000, "page_size": 1})",
     "jobs.getQueryResults", 0, false},
    {"page read in retry sleeps", Op::kFetch,
     R"({"endpoint": "jobs.getQueryResults", "page_size": 1,
         "fail": {"count": 1000, "status": 503}})",
     "jobs.getQueryResults", 503, false},
};

constexpr char kMayHaveRun[] =
    "the statement had been sent to the service and may have run";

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
    EXPECT_LT(Clock::now() - start, seconds(1) + (slow.sent ? kSentCancelPromise
                                                            : kCancelPromise));
    const Diagnostic d = c.StatementDiagnostic();
    EXPECT_EQ(d.state, "HYT00") << d.message;
    EXPECT_EQ(d.message.find(kMayHaveRun) != std::string::npos, slow.sent)
        << d.message;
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
    ScopedThread running([&] { rc = RunOp(c, slow.op); });
    ASSERT_TRUE(AwaitRecordedCall(slow.endpoint, slow.recorded_status));
    const auto cancelled_at = Clock::now();
    EXPECT_EQ(SQLCancel(c.statement()), SQL_SUCCESS);
    running.Join();
    EXPECT_LT(Clock::now() - cancelled_at,
              slow.sent ? kSentCancelPromise : kCancelPromise);
    EXPECT_EQ(rc.load(), SQL_ERROR);
    const Diagnostic d = c.StatementDiagnostic();
    EXPECT_EQ(d.state, "HY008") << d.message;
    EXPECT_EQ(d.message.find(kMayHaveRun) != std::string::npos, slow.sent)
        << d.message;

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
    EXPECT_EQ(d.state, "HYT00") << d.message;
  }
}

// Without any time-out an unreachable service ends the first call that
// needs it after the 2 minutes the README names (with a little margin)
// instead of the half hour of retries:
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
  std::vector<ScopedThread> threads;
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
  for (auto& t : threads) t.Join();
  EXPECT_LT(Clock::now() - start, kUnreachablePromise);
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

// What a cancel or a query time-out during the submit must report: the
// statement's real outcome when the service answers within the grace the
// driver gives a sent statement, and for a job still running a cancel of
// that job at the service. The fake runs the statement, then delays its
// answer to jobs.query by less than that grace.
struct SubmitCase {
  const char* name;
  bool insert;      // else a SELECT
  bool hold;        // the job stays running at the service
  bool by_timeout;  // a query time-out of one second, else SQLCancel
};

const SubmitCase kSubmitCases[] = {
    {"INSERT answered in time, cancel", true, false, false},
    {"SELECT answered in time, cancel", false, false, false},
    {"INSERT still running, cancel", true, true, false},
    {"SELECT still running, cancel", false, true, false},
    {"INSERT answered in time, time-out", true, false, true},
    {"SELECT answered in time, time-out", false, false, true},
    {"INSERT still running, time-out", true, true, true},
};

std::string CountOf(Connection& c, int order_id) {
  SQLFreeStmt(c.statement(), SQL_CLOSE);
  if (!SQL_SUCCEEDED(c.ExecDirect(
          "SELECT COUNT(*) FROM `shop.orders` WHERE order_id = " +
          std::to_string(order_id)))) {
    return "query failed: " + c.StatementDiagnostic().message;
  }
  char value[32] = {};
  SQLLEN length = 0;
  if (SQLFetch(c.statement()) != SQL_SUCCESS) return "no row";
  SQLGetData(c.statement(), 1, SQL_C_CHAR, value, sizeof value, &length);
  SQLFreeStmt(c.statement(), SQL_CLOSE);
  return value;
}

TEST_F(CallBoundsE2eTest, StopDuringTheSubmitReportsWhatTheServiceDid) {
  int order_id = 880000 + static_cast<int>(getpid() % 1000) * 10;
  for (const SubmitCase& k : kSubmitCases) {
    SCOPED_TRACE(k.name);
    PostToFake("/_fake/reset", "{}");
    ++order_id;
    Connection c;
    ASSERT_TRUE(SQL_SUCCEEDED(c.Connect()));
    // The answer comes after the cancel (or the time-out) and within the
    // driver's grace.
    PostToFake("/_fake/knobs",
               k.by_timeout
                   ? R"({"endpoint": "jobs.query", "delay_ms": 1800})"
                   : R"({"endpoint": "jobs.query", "delay_ms": 1000})");
    if (k.hold) PostToFake("/_fake/knobs", R"({"hold_jobs": true})");
    if (k.by_timeout) c.SetQueryTimeout(1);
    const std::string sql =
        k.insert ? "INSERT INTO `shop.orders` (order_id, customer_id, amount, "
                   "ordered_on) VALUES (" +
                       std::to_string(order_id) + ", 1, NUMERIC '1.00', '2024-01-01')"
                 : "SELECT 7 AS seven";
    SQLRETURN rc = SQL_SUCCESS;
    {
      ScopedThread running([&] { rc = c.ExecDirect(sql); });
      if (!k.by_timeout) {
        ASSERT_TRUE(AwaitRecordedCall("jobs.query"));
        EXPECT_EQ(SQLCancel(c.statement()), SQL_SUCCESS);
      }
    }
    const Diagnostic d = c.StatementDiagnostic();
    if (k.hold) {
      EXPECT_EQ(rc, SQL_ERROR);
      EXPECT_EQ(d.state, k.by_timeout ? "HYT00" : "HY008") << d.message;
      EXPECT_EQ(RecordedCalls("jobs.cancel"), 1);
    } else {
      ASSERT_EQ(rc, SQL_SUCCESS) << d.state << " " << d.message;
      EXPECT_EQ(RecordedCalls("jobs.cancel"), 0);
      if (k.insert) {
        SQLLEN rows = 0;
        EXPECT_EQ(SQLRowCount(c.statement(), &rows), SQL_SUCCESS);
        EXPECT_EQ(rows, 1);
      } else {
        ASSERT_EQ(SQLFetch(c.statement()), SQL_SUCCESS);
        SQLINTEGER seven = 0;
        SQLLEN length = 0;
        SQLGetData(c.statement(), 1, SQL_C_SLONG, &seven, 0, &length);
        EXPECT_EQ(seven, 7);
      }
    }
    PostToFake("/_fake/reset", "{}");
    c.SetQueryTimeout(0);
    if (k.insert) {
      EXPECT_EQ(CountOf(c, order_id), k.hold ? "0" : "1");
    }
  }
}

// A cancel while the connection is being set up (a TLS handshake the
// listener never answers) sends nothing: plain HY008 at once.
TEST_F(CallBoundsE2eTest, CancelBeforeTheStatementIsSentSendsNothing) {
  TinyListener mute(TinyListener::kMute);
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(
      c.Connect("PrivateEndpointLinkUris=TARNWELL=" + mute.Url())))
      << c.ConnectionDiagnostic().message;
  // The connect opened a connection of its own; the statement's is the
  // next one.
  const std::size_t opened_by_connect = mute.Accepted();
  SQLRETURN rc = SQL_SUCCESS;
  Clock::time_point cancelled_at;
  {
    ScopedThread running([&] { rc = c.ExecDirect("SELECT 1 AS one"); });
    ASSERT_TRUE(mute.AwaitConnections(opened_by_connect + 1));
    cancelled_at = Clock::now();
    EXPECT_EQ(SQLCancel(c.statement()), SQL_SUCCESS);
  }
  EXPECT_LT(Clock::now() - cancelled_at, kCancelPromise);
  EXPECT_EQ(rc, SQL_ERROR);
  const Diagnostic d = c.StatementDiagnostic();
  EXPECT_EQ(d.state, "HY008") << d.message;
  EXPECT_THAT(d.message, ::testing::EndsWith("Operation canceled"));
}

// A cancel after the call has returned changes nothing: the row count
// stays, and the next statement runs.
TEST_F(CallBoundsE2eTest, CancelAfterTheSubmitChangesNothing) {
  Connection c;
  ASSERT_TRUE(SQL_SUCCEEDED(c.Connect()));
  const int order_id = 870000 + static_cast<int>(getpid() % 10000);
  ASSERT_EQ(c.ExecDirect("INSERT INTO `shop.orders` (order_id, customer_id, "
                         "amount, ordered_on) VALUES (" +
                         std::to_string(order_id) +
                         ", 1, NUMERIC '1.00', '2024-01-01')"),
            SQL_SUCCESS)
      << c.StatementDiagnostic().message;
  SQLLEN rows = 0;
  EXPECT_EQ(SQLRowCount(c.statement(), &rows), SQL_SUCCESS);
  EXPECT_EQ(SQLCancel(c.statement()), SQL_SUCCESS);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(CountOf(c, order_id), "1");
}

}  // namespace
