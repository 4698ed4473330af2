// Jobs that are not finished in the first answer, through the unixODBC
// Driver Manager against the local service fake: whatever the number of
// polls before the job completes, and however many pages its rows span,
// every kind of statement gives exactly the result it gives when the first
// answer is complete (columns, rows, row count, further results). And a
// service that repeats a page token ends the fetch with an error instead
// of delivering the same rows again and again. After a prepared statement
// runs, its columns are described as the result returned describes them,
// not as its dry run did.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;

using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_job_completion_e2e_XXXXXX", "demo-project"));

const std::string& FakeUrl() { return FakeEnvironment::setup_.endpoints.http; }

// One result of a statement as the application sees it.
struct Result {
  std::vector<std::string> columns;  // "name:SQL type"
  std::vector<std::vector<std::string>> rows;
  SQLLEN row_count = -7;

  bool operator==(const Result& o) const {
    return columns == o.columns && rows == o.rows && row_count == o.row_count;
  }
};

// Everything an execution gave: its return code and each result in turn.
struct Outcome {
  SQLRETURN rc = SQL_ERROR;
  std::string state;
  std::vector<Result> results;

  bool operator==(const Outcome& o) const {
    return rc == o.rc && results == o.results;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "rc " << o.rc << " " << o.state;
  for (const Result& r : o.results) {
    out << " | cols";
    for (const auto& c : r.columns) out << " " << c;
    out << " rows " << r.rows.size() << " count " << r.row_count;
    for (const auto& row : r.rows) {
      out << " [";
      for (const auto& v : row) out << v << ",";
      out << "]";
    }
  }
  return out;
}

struct Case {
  const char* name;
  // "%d" in the text becomes a number unique to the run.
  const char* sql;
  // Bound as the one BIGINT parameter of a prepared statement; <0: none,
  // executed directly.
  int parameter;
};

const Case kCases[] = {
    {"select over several pages",
     "SELECT order_id, amount FROM `shop.orders` ORDER BY order_id", -1},
    {"dml", "UPDATE `shop.orders` SET amount = amount WHERE customer_id = 1",
     -1},
    {"ddl", "CREATE TABLE `shop.made_%d` (x INT64)", -1},
    {"script",
     "SELECT 1 AS a; UPDATE `shop.orders` SET amount = amount WHERE order_id "
     "= 100; SELECT order_id FROM `shop.orders` ORDER BY order_id",
     -1},
    {"parameterised",
     "SELECT order_id, customer_id FROM `shop.orders` WHERE customer_id >= ? "
     "ORDER BY order_id",
     0},
};

class JobCompletionE2eTest : public ConnectedTest<> {
 protected:
  void SetUp() override { ConnectedTest<>::SetUp(); }
  void TearDown() override {
    PostKnob(FakeUrl(), "/_fake/reset", "{}");
    ConnectedTest<>::TearDown();
  }

  static std::string State(SQLHSTMT statement) {
    const auto first =
        ::korvel::cloud::odbc_e2e::FirstDiagnostic(SQL_HANDLE_STMT, statement);
    return first.state.empty() ? "" : first.state + " " + first.message;
  }

  static Result Read(SQLHSTMT statement) {
    Result result;
    SQLSMALLINT count = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(statement, &count)));
    for (SQLSMALLINT i = 1; i <= count; ++i) {
      SQLCHAR name[128] = {};
      SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      EXPECT_EQ(SQLDescribeCol(statement, i, name, sizeof name, &name_length,
                               &type, &size, &digits, &nullable),
                SQL_SUCCESS);
      result.columns.push_back(std::string(reinterpret_cast<char*>(name)) +
                               ":" + std::to_string(type));
    }
    if (count > 0) {
      SQLRETURN fetched;
      while ((fetched = SQLFetch(statement)) == SQL_SUCCESS) {
        std::vector<std::string> row;
        for (SQLSMALLINT i = 1; i <= count; ++i) {
          char value[256] = {};
          SQLLEN length = 0;
          EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, i, SQL_C_CHAR, value,
                                               sizeof value, &length)));
          row.push_back(length == SQL_NULL_DATA ? "NULL" : value);
        }
        result.rows.push_back(std::move(row));
      }
      EXPECT_EQ(fetched, SQL_NO_DATA) << State(statement);
    }
    EXPECT_EQ(SQLRowCount(statement, &result.row_count), SQL_SUCCESS);
    return result;
  }

  // Runs the case with the fake answering `polls` times "not complete"
  // and `page_size` rows per page.
  Outcome Run(const Case& c, int polls, int page_size) {
    EXPECT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
    EXPECT_TRUE(PostKnob(FakeUrl(), "/_fake/knobs",
                         "{\"incomplete_polls\": " + std::to_string(polls) +
                             ", \"page_size\": " + std::to_string(page_size) +
                             "}"));
    std::string sql = c.sql;
    const auto mark = sql.find("%d");
    if (mark != std::string::npos) {
      sql.replace(mark, 2, std::to_string(++run_));
    }
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_SUCCESS);
    Outcome outcome;
    SQLBIGINT value = c.parameter;
    if (c.parameter >= 0) {
      EXPECT_EQ(
          SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(&sql[0]), SQL_NTS),
          SQL_SUCCESS)
          << State(statement);
      EXPECT_EQ(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                 SQL_BIGINT, 0, 0, &value, 0, nullptr),
                SQL_SUCCESS);
      outcome.rc = SQLExecute(statement);
    } else {
      outcome.rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(&sql[0]),
                                 SQL_NTS);
    }
    outcome.state = State(statement);
    if (SQL_SUCCEEDED(outcome.rc)) {
      for (;;) {
        outcome.results.push_back(Read(statement));
        const SQLRETURN more = SQLMoreResults(statement);
        if (more != SQL_SUCCESS) {
          EXPECT_EQ(more, SQL_NO_DATA) << State(statement);
          break;
        }
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return outcome;
  }

  // How many results requests the fake answered since the last reset.
  static int ResultsRequests() {
    int count = 0;
    const nlohmann::json record = RequestRecord(FakeUrl());
    for (const auto& call : record["requests"]) {
      if (call["endpoint"] == "jobs.getQueryResults") ++count;
    }
    return count;
  }

  static inline int run_ = 0;
};

TEST_F(JobCompletionE2eTest,
       EveryStatementGivesTheSameResultHoweverLongItsJobRuns) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome complete = Run(c, 0, 10000);
    ASSERT_TRUE(SQL_SUCCEEDED(complete.rc)) << complete;
    ASSERT_FALSE(complete.results.empty());
    for (const int polls : {1, 3}) {
      for (const int page_size : {10000, 2}) {
        SCOPED_TRACE("polls " + std::to_string(polls) + ", page size " +
                     std::to_string(page_size));
        const Outcome awaited = Run(c, polls, page_size);
        EXPECT_GE(ResultsRequests(), polls);
        EXPECT_EQ(awaited, complete);
      }
    }
  }
}

// What the complete answers give, so that the comparison above compares
// real results.
TEST_F(JobCompletionE2eTest, TheCompleteAnswersAreTheExpectedOnes) {
  const Outcome select = Run(kCases[0], 0, 2);
  ASSERT_EQ(select.results.size(), 1U) << select;
  EXPECT_EQ(select.results[0].columns.size(), 2U);
  EXPECT_EQ(select.results[0].rows.size(), 3U);
  const Outcome dml = Run(kCases[1], 0, 10000);
  ASSERT_EQ(dml.results.size(), 1U) << dml;
  EXPECT_TRUE(dml.results[0].columns.empty());
  EXPECT_EQ(dml.results[0].row_count, 2);
  const Outcome ddl = Run(kCases[2], 0, 10000);
  ASSERT_EQ(ddl.results.size(), 1U) << ddl;
  EXPECT_TRUE(ddl.results[0].columns.empty());
  const Outcome script = Run(kCases[3], 0, 2);
  ASSERT_EQ(script.results.size(), 3U) << script;
  const Outcome parameterised = Run(kCases[4], 0, 2);
  ASSERT_EQ(parameterised.results.size(), 1U) << parameterised;
  EXPECT_EQ(parameterised.results[0].rows.size(), 3U);
}

TEST_F(JobCompletionE2eTest, AfterExecutionTheColumnsAreThoseOfTheResult) {
  for (const int polls : {0, 2}) {
    SCOPED_TRACE("polls " + std::to_string(polls));
    ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
    // The dry run describes the count as text on purpose.
    ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/knobs",
                         "{\"dry_run_column_type\": \"STRING\", "
                         "\"incomplete_polls\": " +
                             std::to_string(polls) + "}"));
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_SUCCESS);
    SQLCHAR sql[] =
        "SELECT COUNT(*) AS n FROM `shop.orders` WHERE customer_id >= ?";
    ASSERT_EQ(SQLPrepare(statement, sql, SQL_NTS), SQL_SUCCESS)
        << State(statement);
    const auto type_of_column_1 = [statement] {
      SQLCHAR name[32] = {};
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      EXPECT_EQ(SQLDescribeCol(statement, 1, name, sizeof name, &length, &type,
                               &size, &digits, &nullable),
                SQL_SUCCESS);
      SQLLEN attribute = 0;
      EXPECT_EQ(SQLColAttribute(statement, 1, SQL_DESC_TYPE, nullptr, 0,
                                nullptr, &attribute),
                SQL_SUCCESS);
      EXPECT_EQ(attribute, type);
      return type;
    };
    EXPECT_EQ(type_of_column_1(), SQL_VARCHAR);
    SQLBIGINT floor = 0;
    ASSERT_EQ(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                               SQL_BIGINT, 0, 0, &floor, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(statement), SQL_SUCCESS) << State(statement);
    SQLSMALLINT count = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(statement, &count)));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(type_of_column_1(), SQL_BIGINT);
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
    SQLBIGINT value = 0;
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetData(statement, 1, SQL_C_SBIGINT, &value, 0, &length),
              SQL_SUCCESS);
    EXPECT_EQ(value, 3);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

TEST_F(JobCompletionE2eTest, ARepeatedPageTokenEndsTheFetchWithoutDuplicates) {
  ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
  ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/knobs",
                       R"({"page_size": 1, "endpoint": "jobs.getQueryResults",
                           "repeat_token": true})"));
  SQLHSTMT statement = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_SUCCESS);
  SQLCHAR sql[] = "SELECT order_id FROM `shop.orders` ORDER BY order_id";
  ASSERT_EQ(SQLExecDirect(statement, sql, SQL_NTS), SQL_SUCCESS)
      << State(statement);
  std::vector<std::string> ids;
  SQLRETURN fetched;
  // The bound guards only against the fault this test is about.
  while ((fetched = SQLFetch(statement)) == SQL_SUCCESS && ids.size() < 50) {
    char value[32] = {};
    SQLLEN length = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof value, &length)));
    ids.push_back(value);
  }
  EXPECT_EQ(fetched, SQL_ERROR);
  EXPECT_THAT(State(statement), ::testing::HasSubstr("HY000"));
  EXPECT_THAT(State(statement), ::testing::HasSubstr("repeated a page token"));
  // Each row once: the first page, then the page the token first named.
  EXPECT_THAT(ids, ::testing::ElementsAre("100", "101"));
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

}  // namespace
