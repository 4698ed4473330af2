// Faults injected by the local service fake while the driver, through the
// unixODBC Driver Manager, reads a result of several pages of the bench
// table: each case is compared with a clean read (row count, checksum, ids
// strictly ascending, so nothing is lost or doubled). Failures the service
// may answer (503, 429) are retried to the same rows; bodies the driver
// cannot read end in a diagnostic and leave the statement reusable; a fake
// restarted on the same data between pages never yields duplicates; a DML
// statement whose answer is lost after it ran changes the table once.
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeEndpoints;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::PrivateOdbcConfig;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::TarnwellFakeProcess;

constexpr int kRows = 2500;
constexpr int kPageRows = 500;
const char kQuery[] =
    "SELECT id, hash FROM `bench.rows` WHERE id <= 2500 ORDER BY id";

// The fake on a data file of its own, restartable on the same ports, data
// and PKI.
class FaultFake : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tw_faults_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    pki_ = dir_ + "/pki";
    ASSERT_EQ(mkdir(pki_.c_str(), 0700), 0);
    ASSERT_EQ(Launch({"--data", dir_ + "/data.sqlite"}), "");
    config_.Write(dir_, endpoints_, "demo-project");
  }
  void TearDown() override {
    fake_.reset();
    EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }

  // Kills the fake and starts it again on the same ports, data and PKI.
  std::string Restart() {
    fake_->Kill();
    auto const port = [](const std::string& url) {
      return url.substr(url.rfind(':') + 1);
    };
    return Launch({"--data", dir_ + "/data.sqlite", "--http-port",
                   port(endpoints_.http), "--https-port", port(endpoints_.https)});
  }

  static FaultFake* instance;
  std::string http() const { return endpoints_.http; }

 private:
  std::string Launch(const std::vector<std::string>& extra) {
    fake_ = std::make_unique<TarnwellFakeProcess>(pki_, "demo,bench", extra);
    std::string failure;
    auto line = fake_->ReadLine(&failure);
    if (!line.is_object()) return failure;
    endpoints_.http = line["http"];
    endpoints_.https = line["https"];
    endpoints_.ca = line["ca"];
    endpoints_.sa_key = line["sa_key"];
    endpoints_.user_key = line["user_key"];
    return "";
  }

  std::string dir_;
  std::string pki_;
  std::unique_ptr<TarnwellFakeProcess> fake_;
  FakeEndpoints endpoints_;
  PrivateOdbcConfig config_;
};

FaultFake* FaultFake::instance = nullptr;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    FaultFake::instance = new FaultFake);

// What one read of the query gave.
struct Read {
  SQLRETURN exec = SQL_ERROR;
  SQLRETURN last = SQL_ERROR;  // of the last fetch (SQL_NO_DATA when all)
  std::int64_t rows = 0;
  std::uint64_t checksum = 14695981039346656037ULL;
  bool ascending = true;
  std::string state;
  std::string message;
  bool complete() const { return SQL_SUCCEEDED(exec) && last == SQL_NO_DATA; }
};

// One line per case with its outcome, for the reader of the test log.
void Report(const std::string& name, const Read& r) {
  if (r.complete()) {
    std::printf("[ outcome  ] %s: all %lld rows\n", name.c_str(),
                static_cast<long long>(r.rows));
  } else {
    std::printf("[ outcome  ] %s: %s \"%s\" after %lld rows\n", name.c_str(),
                r.state.c_str(), r.message.c_str(), static_cast<long long>(r.rows));
  }
}

std::string Diagnostic(SQLHSTMT statement, std::string* message) {
  const auto first =
      ::korvel::cloud::odbc_e2e::FirstDiagnostic(SQL_HANDLE_STMT, statement);
  if (!first.state.empty()) *message = first.message;
  return first.state;
}

class FaultsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PostKnob(Http(), "/_fake/reset", "{}"));
    ASSERT_TRUE(PostKnob(Http(), "/_fake/knobs",
                         "{\"page_size\": " + std::to_string(kPageRows) + "}"));
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_SUCCESS);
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
  }
  static std::string Http() { return FaultFake::instance->http(); }

  // Connects and allocates the statement; the connection's diagnostic
  // when the connect fails.
  std::string Connect() {
    SQLCHAR dsn[] = "DSN=TarnwellFake";
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, dsn, SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT))) {
      SQLCHAR state[6] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLCHAR text[1024] = {};
      SQLGetDiagRec(SQL_HANDLE_DBC, dbc_, 1, state, &native, text, sizeof text,
                    &length);
      return std::string(reinterpret_cast<char*>(state)) + " " +
             reinterpret_cast<char*>(text);
    }
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement_), SQL_SUCCESS);
    return "";
  }

  // Executes the query and fetches until the end or a failure; `between`
  // runs once after the first `pause_after` rows.
  Read ReadQuery(int pause_after = -1, const std::function<void()>& between = {}) {
    Read r;
    SQLFreeStmt(statement_, SQL_CLOSE);
    std::string text = kQuery;
    r.exec = SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS);
    if (!SQL_SUCCEEDED(r.exec)) {
      r.last = r.exec;
      r.state = Diagnostic(statement_, &r.message);
      return r;
    }
    SQLBIGINT id = 0;
    char hash[80] = {};
    SQLLEN id_length = 0, hash_length = 0;
    SQLBindCol(statement_, 1, SQL_C_SBIGINT, &id, 0, &id_length);
    SQLBindCol(statement_, 2, SQL_C_CHAR, hash, sizeof hash, &hash_length);
    SQLBIGINT previous = 0;
    for (;;) {
      if (r.rows == pause_after && between) between();
      r.last = SQLFetch(statement_);
      if (!SQL_SUCCEEDED(r.last)) break;
      ++r.rows;
      r.ascending = r.ascending && id > previous;
      previous = id;
      for (const char c : std::to_string(id) + ":" + hash + "\n") {
        r.checksum = (r.checksum ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
      }
    }
    if (r.last != SQL_NO_DATA) r.state = Diagnostic(statement_, &r.message);
    SQLFreeStmt(statement_, SQL_UNBIND);
    return r;
  }

  // Calls of `endpoint` the fake answered with `status`.
  static int Answered(const std::string& endpoint, int status) {
    int n = 0;
    const auto record = RequestRecord(Http());
    for (const auto& call : record["requests"]) {
      n += call["endpoint"] == endpoint && call["status"] == status;
    }
    return n;
  }

  // Whether one results page was requested twice (a retry).
  static bool APageWasAskedTwice() {
    std::set<std::string> targets;
    const auto record = RequestRecord(Http());
    for (const auto& call : record["requests"]) {
      if (call["endpoint"] == "jobs.getQueryResults" &&
          !targets.insert(call["target"].get<std::string>()).second) {
        return true;
      }
    }
    return false;
  }

  // The clean read, made once per process on a connection of its own.
  Read const& Clean() {
    static Read clean;
    static bool done = false;
    if (!done) {
      done = true;
      EXPECT_EQ(Connect(), "");
      clean = ReadQuery();
      SQLFreeHandle(SQL_HANDLE_STMT, statement_);
      statement_ = SQL_NULL_HSTMT;
      SQLDisconnect(dbc_);
    }
    return clean;
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
};

// The clean read: every row once, over several pages.
TEST_F(FaultsE2eTest, ACleanReadSpansSeveralPages) {
  auto const& clean = Clean();
  ASSERT_TRUE(clean.complete()) << clean.state << " " << clean.message;
  EXPECT_EQ(clean.rows, kRows);
  EXPECT_TRUE(clean.ascending);
  EXPECT_GE(Answered("jobs.getQueryResults", 200), 2);
}

struct RetriedFault {
  const char* endpoint;
  int status;
  int count;
};

// Failures the service may answer are retried: the same rows.
TEST_F(FaultsE2eTest, RetryableStatusesGiveTheSameRows) {
  ASSERT_EQ(Clean().rows, kRows);
  const RetriedFault faults[] = {
      {"jobs.query", 503, 1},           {"jobs.query", 429, 3},
      {"jobs.getQueryResults", 503, 2}, {"jobs.getQueryResults", 429, 1},
      {"jobs.getQueryResults", 503, 3},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(std::string(f.endpoint) + " " + std::to_string(f.status) + " x" +
                 std::to_string(f.count));
    TearDown();
    SetUp();
    ASSERT_TRUE(PostKnob(Http(), "/_fake/knobs",
                         std::string("{\"endpoint\": \"") + f.endpoint +
                             "\", \"fail\": {\"count\": " + std::to_string(f.count) +
                             ", \"status\": " + std::to_string(f.status) + "}}"));
    ASSERT_EQ(Connect(), "");
    auto const r = ReadQuery();
    EXPECT_TRUE(r.complete()) << r.state << " " << r.message;
    EXPECT_EQ(r.rows, Clean().rows);
    EXPECT_EQ(r.checksum, Clean().checksum);
    EXPECT_EQ(Answered(f.endpoint, f.status), f.count);
  }
}

// A token endpoint that answers 503 or 429 is asked again at connect: the
// connect succeeds and reads the same rows.
TEST_F(FaultsE2eTest, TokenFailuresAreRetriedToTheSameRows) {
  ASSERT_EQ(Clean().rows, kRows);
  const RetriedFault faults[] = {{"token", 503, 1}, {"token", 429, 2}, {"token", 503, 3}};
  for (const auto& f : faults) {
    SCOPED_TRACE(std::to_string(f.status) + " x" + std::to_string(f.count));
    TearDown();
    SetUp();
    ASSERT_TRUE(PostKnob(Http(), "/_fake/knobs",
                         "{\"endpoint\": \"token\", \"fail\": {\"count\": " +
                             std::to_string(f.count) +
                             ", \"status\": " + std::to_string(f.status) + "}}"));
    ASSERT_EQ(Connect(), "");
    auto const r = ReadQuery();
    EXPECT_TRUE(r.complete()) << r.state << " " << r.message;
    EXPECT_EQ(r.checksum, Clean().checksum);
    EXPECT_EQ(Answered("token", f.status), f.count);
  }
}

struct PageFault {
  const char* name;
  std::string knob;  // on jobs.getQueryResults
  // Whether the transport may retry it (then the same rows are the only
  // right outcome); else a diagnostic or the same rows.
  bool retryable;
};

// A page the driver cannot read ends in a diagnostic (never a partial
// result passed off as complete), or is retried to the same rows; either
// way the statement runs again to the same rows.
TEST_F(FaultsE2eTest, UnreadablePagesEndInADiagnosticOrTheSameRows) {
  ASSERT_EQ(Clean().rows, kRows);
  const PageFault faults[] = {
      {"malformed body", R"({"malformed": {"count": 1, "kind": "not_json"}})", false},
      {"wrong member type", R"({"malformed": {"count": 1, "kind": "wrong_type"}})",
       false},
      {"400 on a page", R"({"fail": {"count": 1, "status": 400}})", false},
      {"connection reset before the answer", R"({"reset": {"count": 1}})", true},
      {"connection reset inside the body",
       R"({"reset": {"count": 1, "after_bytes": 400}})", true},
      {"truncated body", R"({"truncate": {"count": 1, "after_bytes": 300}})", true},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    TearDown();
    SetUp();
    ASSERT_EQ(Connect(), "");
    auto knob = f.knob;
    knob.insert(1, "\"endpoint\": \"jobs.getQueryResults\", ");
    ASSERT_TRUE(PostKnob(Http(), "/_fake/knobs", knob));
    auto const r = ReadQuery();
    Report(f.name, r);
    EXPECT_TRUE(r.ascending);
    if (r.complete()) {
      EXPECT_EQ(r.rows, Clean().rows);
      EXPECT_EQ(r.checksum, Clean().checksum);
      EXPECT_TRUE(APageWasAskedTwice()) << "the fault did not happen";
    } else {
      EXPECT_FALSE(f.retryable) << "not retried: " << r.state << " " << r.message;
      EXPECT_EQ(r.last, SQL_ERROR);
      EXPECT_FALSE(r.state.empty());
      EXPECT_FALSE(r.message.empty());
      EXPECT_LT(r.rows, Clean().rows);
    }
    auto const again = ReadQuery();
    EXPECT_TRUE(again.complete()) << again.state << " " << again.message;
    EXPECT_EQ(again.checksum, Clean().checksum);
  }
}

// The fake killed and started again on the same data between two pages:
// the job is gone, so the fetch ends in a diagnostic, or completes with the
// same rows; never a row twice.
TEST_F(FaultsE2eTest, AFakeRestartedBetweenPagesNeverDoublesRows) {
  ASSERT_EQ(Clean().rows, kRows);
  ASSERT_EQ(Connect(), "");
  std::string restarted = "not restarted";
  auto const r = ReadQuery(kPageRows / 2, [&] {
    restarted = FaultFake::instance->Restart();
    PostKnob(Http(), "/_fake/knobs", "{\"page_size\": " + std::to_string(kPageRows) + "}");
  });
  ASSERT_EQ(restarted, "");
  Report("fake restarted between pages", r);
  EXPECT_TRUE(r.ascending);
  if (r.complete()) {
    EXPECT_EQ(r.rows, Clean().rows);
    EXPECT_EQ(r.checksum, Clean().checksum);
  } else {
    EXPECT_EQ(r.last, SQL_ERROR);
    EXPECT_FALSE(r.state.empty());
    EXPECT_FALSE(r.message.empty());
    EXPECT_LT(r.rows, Clean().rows);
  }
  auto const again = ReadQuery();
  EXPECT_TRUE(again.complete()) << again.state << " " << again.message;
  EXPECT_EQ(again.checksum, Clean().checksum);
}

// The answer to a DML statement lost after the fake ran it: the retry
// carries the same requestId, the fake answers from its record, and the
// table changes once.
TEST_F(FaultsE2eTest, DmlWhoseAnswerWasLostRunsOnce) {
  ASSERT_EQ(Connect(), "");
  ASSERT_TRUE(PostKnob(
      Http(), "/_fake/knobs",
      R"({"endpoint": "jobs.query", "fail": {"count": 1, "status": 503, "after_running": true}})"));
  std::string insert =
      "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
      "VALUES (900, 1, 9.5, DATE '2024-06-01')";
  auto const rc =
      SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&insert[0]), SQL_NTS);
  std::string message;
  ASSERT_TRUE(SQL_SUCCEEDED(rc)) << Diagnostic(statement_, &message) << " " << message;
  SQLLEN changed = -1;
  EXPECT_EQ(SQLRowCount(statement_, &changed), SQL_SUCCESS);
  EXPECT_EQ(changed, 1);

  std::vector<std::string> ids;
  std::vector<int> statuses;
  const auto record = RequestRecord(Http());
  for (const auto& call : record["requests"]) {
    if (call["endpoint"] == "jobs.query" && call["query"] == insert) {
      ids.push_back(call["requestId"]);
      statuses.push_back(call["status"]);
    }
  }
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_FALSE(ids[0].empty());
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_THAT(statuses, ::testing::ElementsAre(503, 200));

  SQLFreeStmt(statement_, SQL_CLOSE);
  std::string count = "SELECT COUNT(*) FROM `shop.orders` WHERE order_id = 900";
  ASSERT_TRUE(SQL_SUCCEEDED(
      SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&count[0]), SQL_NTS)));
  ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS);
  SQLBIGINT rows = 0;
  SQLGetData(statement_, 1, SQL_C_SBIGINT, &rows, 0, nullptr);
  EXPECT_EQ(rows, 1);
}

}  // namespace
