// The rows after the first answer of a complete result, read as row ranges
// (startIndex and maxResults) on several requests at once, through the
// unixODBC Driver Manager against the local fake: every row arrives once
// and in order, also when a range fails and is retried, when a connection
// drops, when an answer is cut short or when the fake's pages hold fewer
// rows than a range asks for; a range refused for good ends the fetch with
// its diagnostic after exactly the rows before it.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;
using ::korvel::cloud::odbc_e2e::PostToFake;
using ::korvel::cloud::odbc_e2e::RequestRecord;

constexpr std::int64_t kRows = 60000;
constexpr int kPageRows = 2000;
const char kQuery[] =
    "SELECT id, hash FROM `bench.rows` WHERE id <= 60000 ORDER BY id";

auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_row_ranges_e2e_XXXXXX", "demo-project",
                        "demo,bench"));

// What one read of the query gave.
struct Read {
  SQLRETURN last = SQL_ERROR;  // of the last fetch (SQL_NO_DATA when all)
  std::int64_t rows = 0;
  // Every id was the one after the id before it, from 1.
  bool consecutive = true;
  std::string state;
  std::string message;
};

class RowRangesE2eTest : public ConnectedStatementTest<> {
 protected:
  static void Knob(const std::string& body) {
    PostToFake(FakeEnvironment::setup_, "/_fake/knobs", body);
  }
  void SetUp() override {
    PostToFake(FakeEnvironment::setup_, "/_fake/reset", "{}");
    Knob("{\"page_size\": " + std::to_string(kPageRows) + "}");
    ConnectedStatementTest<>::SetUp();
  }

  Read ReadQuery() {
    Read r;
    SQLFreeStmt(statement_, SQL_CLOSE);
    std::string text = kQuery;
    SQLRETURN exec =
        SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS);
    if (!SQL_SUCCEEDED(exec)) {
      r.last = exec;
      const auto d = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
      r.state = d.state;
      r.message = d.message;
      return r;
    }
    SQLBIGINT id = 0;
    char hash[80] = {};
    SQLLEN id_length = 0, hash_length = 0;
    SQLBindCol(statement_, 1, SQL_C_SBIGINT, &id, 0, &id_length);
    SQLBindCol(statement_, 2, SQL_C_CHAR, hash, sizeof hash, &hash_length);
    for (;;) {
      r.last = SQLFetch(statement_);
      if (!SQL_SUCCEEDED(r.last)) break;
      ++r.rows;
      r.consecutive = r.consecutive && id == r.rows;
    }
    if (r.last != SQL_NO_DATA) {
      const auto d = FirstDiagnostic(SQL_HANDLE_STMT, statement_);
      r.state = d.state;
      r.message = d.message;
    }
    SQLFreeStmt(statement_, SQL_UNBIND);
    return r;
  }

  // The results calls of the last read: those reading a row range (a
  // startIndex past 0 with a maxResults) and those following a token.
  struct Calls {
    int ranges = 0;
    int tokens = 0;
    int failed = 0;
  };
  static Calls ResultCalls() {
    Calls calls;
    const auto record = RequestRecord(FakeEnvironment::setup_.endpoints.http);
    for (const auto& call : record["requests"]) {
      if (call["endpoint"] != "jobs.getQueryResults") continue;
      const std::string target = call["target"];
      if (target.find("pageToken=") != std::string::npos) ++calls.tokens;
      if (target.find("startIndex=0") == std::string::npos &&
          target.find("maxResults=") != std::string::npos) {
        ++calls.ranges;
      }
      if (call["status"] != 200) ++calls.failed;
    }
    return calls;
  }
};

TEST_F(RowRangesE2eTest, TheRowsAfterTheFirstAnswerAreReadAsRanges) {
  const Read r = ReadQuery();
  EXPECT_EQ(r.last, SQL_NO_DATA) << r.state << " " << r.message;
  EXPECT_EQ(r.rows, kRows);
  EXPECT_TRUE(r.consecutive);
  const Calls calls = ResultCalls();
  EXPECT_EQ(calls.tokens, 0);
  // The fake's pages hold fewer rows than a range asks for at first.
  EXPECT_GE(calls.ranges, static_cast<int>((kRows - 1000) / kPageRows));
}

struct RangeFault {
  const char* name;
  // On jobs.getQueryResults.
  std::string knob;
};

// Faults the transport retries: every row once, in order.
TEST_F(RowRangesE2eTest, RetriedFaultsGiveEveryRowOnceInOrder) {
  const RangeFault faults[] = {
      {"503 on three ranges", R"({"fail": {"count": 3, "status": 503}})"},
      {"503 on the range of row 21000",
       R"({"fail": {"count": 1, "status": 503, "row": 21000}})"},
      {"connection reset before the answer", R"({"reset": {"count": 2}})"},
      {"connection reset inside the body",
       R"({"reset": {"count": 2, "after_bytes": 5000}})"},
      {"answers cut short", R"({"truncate": {"count": 2, "after_bytes": 3000}})"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    PostToFake(FakeEnvironment::setup_, "/_fake/reset", "{}");
    Knob("{\"page_size\": " + std::to_string(kPageRows) + "}");
    // The first answer is read clean; the faults hit the ranges.
    std::string knob = f.knob;
    knob.insert(1, "\"endpoint\": \"jobs.getQueryResults\", ");
    Knob(knob);
    const Read r = ReadQuery();
    EXPECT_EQ(r.last, SQL_NO_DATA) << r.state << " " << r.message;
    EXPECT_EQ(r.rows, kRows);
    EXPECT_TRUE(r.consecutive);
    const Calls calls = ResultCalls();
    EXPECT_EQ(calls.tokens, 0);
  }
}

// A range the service refuses for good: the rows before it, in order, then
// its diagnostic; the statement then reads the whole result again.
TEST_F(RowRangesE2eTest, ARefusedRangeEndsTheFetchAfterTheRowsBeforeIt) {
  Knob(R"({"endpoint": "jobs.getQueryResults",)"
       R"( "fail": {"count": 1, "status": 400, "row": 21000}})");
  const Read r = ReadQuery();
  EXPECT_EQ(r.last, SQL_ERROR);
  EXPECT_EQ(r.state, "42000") << r.message;
  // The rows up to the answer that would have held row 21000 (id 21001).
  EXPECT_LE(r.rows, 21000);
  EXPECT_GT(r.rows, 21000 - kPageRows);
  EXPECT_TRUE(r.consecutive);
  const Read again = ReadQuery();
  EXPECT_EQ(again.last, SQL_NO_DATA) << again.state << " " << again.message;
  EXPECT_EQ(again.rows, kRows);
  EXPECT_TRUE(again.consecutive);
}

// Closing the cursor while ranges are read, then reading again: the rows
// of the new execution only.
TEST_F(RowRangesE2eTest, ClosingMidwayThenReadingAgain) {
  std::string text = kQuery;
  ASSERT_TRUE(SQL_SUCCEEDED(
      SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS)));
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(statement_)));
  ASSERT_EQ(SQLFreeStmt(statement_, SQL_CLOSE), SQL_SUCCESS);
  const Read r = ReadQuery();
  EXPECT_EQ(r.last, SQL_NO_DATA) << r.state << " " << r.message;
  EXPECT_EQ(r.rows, kRows);
  EXPECT_TRUE(r.consecutive);
}

}  // namespace
