// Large results through the storage read service, through the unixODBC
// Driver Manager from the local service fake (seeds "demo" and a
// 200,000-row bench table): bound row arrays, SQLFetchScroll and SQLGetData
// give the same rows as the paged path, in order under ORDER BY; a stream
// that fails once resumes; closing a statement mid-read stops its readers
// and the statement runs again at once; a fallback is logged once; the
// largest MaxThreads reads with a bounded number of threads.
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;

constexpr std::int64_t kBenchRows = 200000;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_storage_e2e_XXXXXX", "demo-project",
                        "demo,bench:200000"));

const auto& Fake() { return FakeEnvironment::setup_; }

// A count and an FNV-1a digest of every byte handed out, in order.
struct Checksum {
  std::int64_t rows = 0;
  std::uint64_t digest = 1469598103934665603ull;
  void Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      digest = (digest ^ p[i]) * 1099511628211ull;
    }
  }
  bool operator==(const Checksum& o) const {
    return rows == o.rows && digest == o.digest;
  }
};

void PrintTo(const Checksum& c, std::ostream* os) {
  *os << c.rows << " rows, digest " << c.digest;
}

class StorageReadE2eTest : public ConnectedTest<> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/reset", "{}"));
    ConnectedTest<>::SetUp();
  }
  void TearDown() override {
    if (storage_ != SQL_NULL_HDBC) {
      SQLDisconnect(storage_);
      SQLFreeHandle(SQL_HANDLE_DBC, storage_);
    }
    ConnectedTest<>::TearDown();
  }

  // A statement on a connection that reads large results through the
  // storage read service (`extra` keys appended).
  SQLHSTMT StorageStatement(const std::string& extra = "",
                            const std::string& max_threads = "4") {
    if (storage_ == SQL_NULL_HDBC) {
      EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &storage_), SQL_SUCCESS);
      std::string text = "DSN=TarnwellFake;AllowHtapiForLargeResults=1;MaxThreads=" +
                         max_threads +
                         ";PrivateEndpointLinkUris=TARNWELL=" +
                         Fake().endpoints.https +
                         ",READ_API=" + Fake().endpoints.grpcs + ";" + extra;
      EXPECT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(
          storage_, nullptr, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS,
          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    }
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, storage_, &statement), SQL_SUCCESS);
    return statement;
  }

  static void Exec(SQLHSTMT statement, std::string sql) {
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(&sql[0]), SQL_NTS)));
  }

  // Every row through bound row-wise arrays of `array_size` rows.
  static Checksum BoundArrays(SQLHSTMT statement, SQLULEN array_size) {
    struct Row {
      SQLBIGINT id;
      SQLLEN id_length;
      char label[64];
      SQLLEN label_length;
      char amount[64];
      SQLLEN amount_length;
      SQL_TIMESTAMP_STRUCT at;
      SQLLEN at_length;
    };
    std::vector<Row> rows(array_size);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE,
                   reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                   reinterpret_cast<SQLPOINTER>(array_size), 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    Exec(statement, "SELECT id, label, amount, at FROM `demo-project.bench.rows`");
    SQLBindCol(statement, 1, SQL_C_SBIGINT, &rows[0].id, 0, &rows[0].id_length);
    SQLBindCol(statement, 2, SQL_C_CHAR, rows[0].label, sizeof rows[0].label,
               &rows[0].label_length);
    SQLBindCol(statement, 3, SQL_C_CHAR, rows[0].amount, sizeof rows[0].amount,
               &rows[0].amount_length);
    SQLBindCol(statement, 4, SQL_C_TYPE_TIMESTAMP, &rows[0].at, sizeof rows[0].at,
               &rows[0].at_length);
    Checksum sum;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetchScroll(statement, SQL_FETCH_NEXT, 0))) {
      for (SQLULEN i = 0; i < fetched; ++i) {
        const Row& r = rows[i];
        sum.Add(&r.id, sizeof r.id);
        sum.Add(r.label, static_cast<std::size_t>(r.label_length));
        sum.Add(r.amount, static_cast<std::size_t>(r.amount_length));
        sum.Add(&r.at, sizeof r.at);
        ++sum.rows;
      }
    }
    EXPECT_EQ(rc, SQL_NO_DATA);
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_UNBIND);
    return sum;
  }

  // Every cell of every row as text through SQLFetch and SQLGetData.
  static std::vector<std::string> Texts(SQLHSTMT statement, const std::string& sql) {
    Exec(statement, sql);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement, &columns);
    std::vector<std::string> cells;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        char buffer[4096];
        SQLLEN length = 0;
        SQLRETURN rc = SQLGetData(statement, c, SQL_C_CHAR, buffer, sizeof buffer, &length);
        EXPECT_TRUE(SQL_SUCCEEDED(rc));
        cells.push_back(length == SQL_NULL_DATA ? "<null>" : std::string(buffer));
      }
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    return cells;
  }

  // The storage read calls the fake has recorded since the last reset.
  static std::vector<nlohmann::json> StorageCalls(const std::string& endpoint) {
    std::vector<nlohmann::json> calls;
    const nlohmann::json record = RequestRecord(Fake().endpoints.http);
    for (const auto& r : record["requests"]) {
      if (r.value("endpoint", std::string()) == endpoint) calls.push_back(r);
    }
    return calls;
  }

  SQLHDBC storage_ = SQL_NULL_HDBC;
};

TEST_F(StorageReadE2eTest, BoundArraysGiveThePagedRows) {
  SQLHSTMT paged = NewStatement();
  const Checksum by_pages = BoundArrays(paged, 1000);
  SQLFreeHandle(SQL_HANDLE_STMT, paged);
  EXPECT_TRUE(StorageCalls("storage.CreateReadSession").empty());
  EXPECT_EQ(by_pages.rows, kBenchRows);

  SQLHSTMT stored = StorageStatement();
  for (SQLULEN size : {SQLULEN{1000}, SQLULEN{7}}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(BoundArrays(stored, size), by_pages);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stored);
  EXPECT_EQ(StorageCalls("storage.CreateReadSession").size(), 2u);
  EXPECT_EQ(StorageCalls("storage.ReadRows").size(), 8u);
}

TEST_F(StorageReadE2eTest, OrderedAndTypedRowsWithGetData) {
  struct Case {
    const char* sql;
    const char* knobs;
  } const cases[] = {
      {"SELECT id, label, day, value FROM `demo-project.bench.rows` WHERE id <= 30000 "
       "ORDER BY id DESC",
       nullptr},
      // The whole types table fits one answer: pages of one row make it large.
      {"SELECT * FROM `demo-project.types.all_types` ORDER BY id", R"({"page_size": 1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    if (c.knobs) {
      ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/knobs", c.knobs));
    }
    SQLHSTMT paged = NewStatement();
    const auto by_pages = Texts(paged, c.sql);
    SQLFreeHandle(SQL_HANDLE_STMT, paged);
    SQLHSTMT stored = StorageStatement("LargeResultsMinRows=1");
    const auto through_streams = Texts(stored, c.sql);
    SQLFreeHandle(SQL_HANDLE_STMT, stored);
    EXPECT_FALSE(by_pages.empty());
    EXPECT_EQ(through_streams, by_pages);
    // One stream keeps the order.
    EXPECT_EQ(StorageCalls("storage.ReadRows").size(), 1u);
    ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/reset", "{}"));
  }
}

TEST_F(StorageReadE2eTest, AStreamThatFailsOnceResumesAtItsOffset) {
  ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/knobs",
                       R"({"read_stream": {"fail_after_rows": 5000, "code": 14}})"));
  SQLHSTMT stored = StorageStatement();
  Exec(stored, "SELECT id FROM `demo-project.bench.rows` ORDER BY id");
  SQLBIGINT id = 0;
  SQLLEN length = 0;
  SQLBindCol(stored, 1, SQL_C_SBIGINT, &id, 0, &length);
  std::int64_t expected = 1;
  while (SQL_SUCCEEDED(SQLFetch(stored))) {
    ASSERT_EQ(id, expected);
    ++expected;
  }
  EXPECT_EQ(expected, kBenchRows + 1);
  SQLFreeHandle(SQL_HANDLE_STMT, stored);
  std::vector<std::int64_t> offsets;
  for (const auto& r : StorageCalls("storage.ReadRows")) offsets.push_back(r["offset"]);
  EXPECT_THAT(offsets, ::testing::ElementsAre(0, 5000));
}

TEST_F(StorageReadE2eTest, ClosingMidReadStopsTheReadersAndTheStatementRunsAgain) {
  SQLHSTMT stored = StorageStatement();
  for (int round = 0; round != 3; ++round) {
    SCOPED_TRACE(round);
    Exec(stored, "SELECT id FROM `demo-project.bench.rows`");
    ASSERT_EQ(SQLFetch(stored), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(stored, SQL_CLOSE), SQL_SUCCESS);
  }
  Exec(stored, "SELECT id FROM `demo-project.bench.rows`");
  ASSERT_EQ(SQLFetch(stored), SQL_SUCCESS);
  // Freeing the statement mid-read stops its readers too.
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stored), SQL_SUCCESS);
  EXPECT_EQ(StorageCalls("storage.CreateReadSession").size(), 4u);
}

TEST_F(StorageReadE2eTest, AFallbackIsLoggedOncePerStatement) {
  // A dropped result answers jobs.get "not found": the table is not known.
  ASSERT_TRUE(PostKnob(Fake().endpoints.http, "/_fake/knobs",
                       R"({"endpoint": "jobs.get", "fail": {"count": 1000, "status": 404}})"));
  const std::string before = Fake().config.AllLogs();
  SQLHSTMT stored = StorageStatement("MaxRetries=0");
  SQLBIGINT id = 0;
  SQLLEN length = 0;
  Exec(stored, "SELECT id FROM `demo-project.bench.rows`");
  SQLBindCol(stored, 1, SQL_C_SBIGINT, &id, 0, &length);
  std::int64_t rows = 0;
  while (SQL_SUCCEEDED(SQLFetch(stored))) ++rows;
  EXPECT_EQ(rows, kBenchRows);
  SQLFreeHandle(SQL_HANDLE_STMT, stored);
  EXPECT_TRUE(StorageCalls("storage.CreateReadSession").empty());
  const std::string line =
      "Reading the result by pages instead of through the storage read service";
  auto count = [&line](const std::string& logs) {
    std::size_t n = 0;
    for (auto at = logs.find(line); at != std::string::npos; at = logs.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(Fake().config.AllLogs()) - count(before), 1u);
}

// The threads of this process now, from /proc/self/status.
int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// MaxThreads takes up to 2147483647, but a read starts no more threads than
// its streams (at most 16) and the cores can use: every row comes, and the
// process's thread count stays bounded while the rows are fetched.
TEST_F(StorageReadE2eTest, TheLargestMaxThreadsReadsWithBoundedThreads) {
  const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  for (const char* max_threads : {"100000", "2147483647"}) {
    SCOPED_TRACE(max_threads);
    SQLHSTMT stored = StorageStatement("", max_threads);
    const int before = ThreadsNow();
    ASSERT_GT(before, 0);
    Exec(stored, "SELECT id FROM `demo-project.bench.rows`");
    SQLBIGINT id = 0;
    SQLLEN length = 0;
    SQLBindCol(stored, 1, SQL_C_SBIGINT, &id, 0, &length);
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    int peak = before;
    while (SQL_SUCCEEDED(SQLFetch(stored))) {
      ++rows;
      sum += id;
      if (rows % 5000 == 1) peak = std::max(peak, ThreadsNow());
    }
    EXPECT_EQ(rows, kBenchRows);
    EXPECT_EQ(sum, kBenchRows * (kBenchRows + 1) / 2);
    // 16 receivers, a decoder per core at most, and room for gRPC's own
    // (about one per core); the old code started MaxThreads decoders.
    EXPECT_LE(peak - before, 16 + 2 * cores + 32) << "threads before: " << before;
    SQLFreeHandle(SQL_HANDLE_STMT, stored);
    SQLDisconnect(storage_);
    SQLFreeHandle(SQL_HANDLE_DBC, storage_);
    storage_ = SQL_NULL_HDBC;
  }
  // Each read had the service's 16 streams.
  EXPECT_EQ(StorageCalls("storage.ReadRows").size(), 32u);
}

}  // namespace
