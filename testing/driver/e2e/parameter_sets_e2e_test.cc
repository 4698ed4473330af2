// Parameter arrays with an operation array, through the unixODBC Driver
// Manager against the local service fake: sets marked SQL_PARAM_IGNORE are
// not sent, read SQL_PARAM_UNUSED, do not count as processed and are no
// error; when every set is ignored nothing at all is sent. The statement
// runs one request per set (the expression in its tuple keeps it from the
// batches of a plain INSERT ... VALUES, insert_batches_e2e_test.cc).
// Values handed over at execution in several sets, on both paths.
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it. mkdtemp fills in the six X characters, which gives each
// run its own directory.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_parameter_sets_e2e_XXXXXX", "demo-project"));

// Refers to a static member that stays empty until the environment's SetUp has read the fake's
// first line, so call it from test bodies only, not from initialisers.
const std::string& FakeUrl() { return FakeEnvironment::setup_.endpoints.http; }

// The query texts of the fake's jobs.query calls (not the dry runs).
std::vector<std::string> QueriesSent() {
  // Collects the requestId of each matching call, in the order of the record. The test below
  // compares these by position.
  std::vector<std::string> sent;
  const nlohmann::json record = RequestRecord(FakeUrl());
  for (const auto& call : record["requests"]) {
    if (call["endpoint"] == "jobs.query") sent.push_back(call["requestId"]);
  }
  return sent;
}

int CallsTo(const std::string& endpoint) {
  int count = 0;
  // A named local keeps the JSON alive through the loop; iterating over a member of the temporary
  // would leave the range dangling. The count covers the whole record, so callers reset the fake
  // before the step they measure.
  const nlohmann::json record = RequestRecord(FakeUrl());
  for (const auto& call : record["requests"]) {
    if (call["endpoint"] == endpoint) ++count;
  }
  return count;
}

// Connection and statement are made once per test, not per table row, so each loop below must undo
// the statement settings that would disturb its next round.
class ParameterSetsE2eTest : public ConnectedStatementTest<> {};

struct Case {
  const char* name;
  bool prepared;
  // Per set: the order id text (a non-number fails the set) and whether
  // the set is ignored.
  std::vector<std::pair<std::string, bool>> sets;
  SQLRETURN rc;
  std::vector<SQLUSMALLINT> statuses;
  // A failing set counts as processed and an ignored one does not: three sets with one failing and
  // one ignored give 2.
  SQLULEN processed;
  // Suffixes of the request ids sent, one per set sent.
  std::vector<std::string> sent;
};

TEST_F(ParameterSetsE2eTest, IgnoredSetsAreNeitherSentNorCounted) {
  // The suffix is the set's index in the bound array, not a running number of requests: with set 1
  // ignored, the ids end in _0 and _2. The set holding "x510" fails without a request, and set 2
  // is still sent.
  const Case cases[] = {
      {"middle set ignored",
       false,
       {{"500", false}, {"501", true}, {"502", false}},
       SQL_SUCCESS,
       {SQL_PARAM_SUCCESS, SQL_PARAM_UNUSED, SQL_PARAM_SUCCESS},
       2,
       {"_0", "_2"}},
      {"a failing set beside an ignored one",
       true,
       {{"x510", false}, {"511", true}, {"512", false}},
       SQL_SUCCESS_WITH_INFO,
       {SQL_PARAM_ERROR, SQL_PARAM_UNUSED, SQL_PARAM_SUCCESS},
       2,
       {"_2"}},
      {"every set ignored, directly",
       false,
       {{"520", true}, {"521", true}},
       SQL_SUCCESS,
       {SQL_PARAM_UNUSED, SQL_PARAM_UNUSED},
       0,
       {}},
      {"every set ignored, prepared",
       true,
       {{"530", true}, {"531", true}},
       SQL_SUCCESS,
       {SQL_PARAM_UNUSED, SQL_PARAM_UNUSED},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.sets.size();
    // Room for up to four sets, each id at most seven characters plus the terminator.
    SQLCHAR ids[4][8] = {};
    SQLLEN lengths[4] = {SQL_NTS, SQL_NTS, SQL_NTS, SQL_NTS};
    SQLUSMALLINT operations[4] = {};
    // 99 is no ODBC parameter status and 77 matches no expected count, so an entry the driver
    // leaves unwritten fails the comparison.
    SQLUSMALLINT statuses[4] = {99, 99, 99, 99};
    SQLULEN processed = 77;
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(reinterpret_cast<char*>(ids[i]), 8, "%s",
                    c.sets[i].first.c_str());
      operations[i] = c.sets[i].second ? SQL_PARAM_IGNORE : SQL_PARAM_PROCEED;
    }
    // The attribute takes the number itself, passed in the pointer argument, not the address of a
    // variable.
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE,
                             reinterpret_cast<SQLPOINTER>(n), 0),
              SQL_SUCCESS);
    ASSERT_EQ(
        SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_OPERATION_PTR, operations, 0),
        SQL_SUCCESS);
    ASSERT_EQ(
        SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_STATUS_PTR, statuses, 0),
        SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMS_PROCESSED_PTR,
                             &processed, 0),
              SQL_SUCCESS);
    // With column-wise binding the buffer length is also the step between sets: 8 bytes, so set 2
    // is read from offset 16.
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_BIGINT, 0, 0, ids, sizeof ids[0], lengths),
              SQL_SUCCESS);
    SQLCHAR sql[] =
        "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
        "VALUES (?, 1 + 0, NUMERIC '1.00', '2024-01-01')";
    SQLRETURN rc;
    if (c.prepared) {
      // Prepare comes before the reset so that any request it causes is wiped, and the record
      // shows only what SQLExecute sends.
      ASSERT_EQ(SQLPrepare(statement_, sql, SQL_NTS), SQL_SUCCESS);
      ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
      rc = SQLExecute(statement_);
    } else {
      ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
      rc = SQLExecDirect(statement_, sql, SQL_NTS);
    }
    EXPECT_EQ(rc, c.rc);
    EXPECT_THAT(std::vector<SQLUSMALLINT>(statuses, statuses + n),
                ElementsAreArray(c.statuses));
    EXPECT_EQ(processed, c.processed);
    const std::vector<std::string> sent = QueriesSent();
    // Must be fatal, because the loop below indexes both lists by the same position.
    ASSERT_EQ(sent.size(), c.sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      // The length test comes first because the subtraction would wrap on a shorter id. It is
      // strict, so something must precede the suffix: "ab_2" is compared from position 2.
      EXPECT_TRUE(sent[i].size() > c.sent[i].size() &&
                  sent[i].compare(sent[i].size() - c.sent[i].size(),
                                  c.sent[i].size(), c.sent[i]) == 0)
          << sent[i];
    }
    if (c.sent.empty()) {
      // Not even a dry run.
      EXPECT_EQ(CallsTo("jobs.insert"), 0);
    }
    SQLFreeStmt(statement_, SQL_CLOSE);
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    // SQL_RESET_PARAMS releases the bindings but leaves this attribute, which would still point at
    // an array local to this round.
    ASSERT_EQ(
        SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_OPERATION_PTR, nullptr, 0),
        SQL_SUCCESS);
  }
}

// Ten sets whose amount is handed over at execution in sets 0 and 5 (bound
// in the others): SQLParamData asks for each in turn, giving that set's
// buffer, before anything is sent; every set is stored once, with its own
// amount. Batched, and one request per set.
TEST_F(ParameterSetsE2eTest, DataAtExecutionInSeveralSets) {
  struct Path {
    const char* name;
    const char* sql;
    std::size_t requests;
  };
  const Path paths[] = {
      {"batched",
       "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
       "VALUES (?, 1, ?, '2024-01-01')",
       1},
      {"one set at a time",
       "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
       "VALUES (?, 1 + 0, ?, '2024-01-01')",
       10},
  };
  SQLBIGINT first = 600;
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    // Gives each path its own id range, 700 to 709 and then 800 to 809, so the second read does
    // not pick up the first path's rows.
    first += 100;
    constexpr std::size_t n = 10;
    SQLBIGINT ids[n];
    SQLCHAR amounts[n][8] = {};
    SQLLEN lengths[n];
    SQLUSMALLINT statuses[n];
    for (std::size_t i = 0; i < n; ++i) {
      ids[i] = first + static_cast<SQLBIGINT>(i);
      std::snprintf(reinterpret_cast<char*>(amounts[i]), 8, "1.25");
      // Sets 0 and 5 also hold "1.25" in their buffers; reading that back for them would mean the
      // value handed over later was not used.
      lengths[i] = i == 0 || i == 5 ? SQL_DATA_AT_EXEC : SQL_NTS;
      statuses[i] = 99;
    }
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE,
                             reinterpret_cast<SQLPOINTER>(n), 0),
              SQL_SUCCESS);
    ASSERT_EQ(
        SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_STATUS_PTR, statuses, 0),
        SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                               SQL_BIGINT, 0, 0, ids, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(statement_, 2, SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_NUMERIC, 10, 2, amounts, sizeof amounts[0],
                               lengths),
              SQL_SUCCESS);
    ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
    // SQLExecDirect takes a non-const pointer, hence the writable copy.
    std::string sql = path.sql;
    ASSERT_EQ(SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&sql[0]),
                            SQL_NTS),
              SQL_NEED_DATA);
    const char* const late[] = {"7.50", "8.25"};
    for (int k = 0; k < 2; ++k) {
      SQLPOINTER token = nullptr;
      ASSERT_EQ(SQLParamData(statement_, &token), SQL_NEED_DATA);
      // The token is the bound address plus the set index times the buffer length, so set 5 gives
      // the address 40 bytes in.
      EXPECT_EQ(token, amounts[k == 0 ? 0 : 5]);
      EXPECT_EQ(CallsTo("jobs.query"), 0) << "sent before every value came";
      std::string value = late[k];
      ASSERT_EQ(SQLPutData(statement_, &value[0], SQL_NTS), SQL_SUCCESS);
    }
    SQLPOINTER token = nullptr;
    // This third call ends the value of set 5 and, with no set left to ask for, runs the
    // statement.
    ASSERT_EQ(SQLParamData(statement_, &token), SQL_SUCCESS);
    EXPECT_EQ(static_cast<std::size_t>(CallsTo("jobs.query")), path.requests);
    EXPECT_THAT(std::vector<SQLUSMALLINT>(statuses, statuses + n),
                ElementsAreArray(std::vector<SQLUSMALLINT>(n, SQL_PARAM_SUCCESS)));
    SQLLEN rows = 0;
    ASSERT_EQ(SQLRowCount(statement_, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 10);
    SQLFreeStmt(statement_, SQL_CLOSE);
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    // SQL_RESET_PARAMS does not touch the set size or the status pointer. Both are put back so
    // that the SELECT below runs as a single set and writes no statuses.
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE,
                             reinterpret_cast<SQLPOINTER>(1), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0),
              SQL_SUCCESS);

    // Each set once, with its own amount.
    std::string read = "SELECT order_id, amount FROM `shop.orders` WHERE "
                       "order_id BETWEEN " + std::to_string(first) + " AND " +
                       std::to_string(first + 99) + " ORDER BY order_id";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(
        statement_, reinterpret_cast<SQLCHAR*>(&read[0]), SQL_NTS)));
    std::vector<std::pair<SQLBIGINT, double>> stored;
    // Any other return ends the loop, so a failed fetch shows up as missing rows in the
    // comparison.
    while (SQLFetch(statement_) == SQL_SUCCESS) {
      SQLBIGINT id = 0;
      double amount = 0;
      SQLGetData(statement_, 1, SQL_C_SBIGINT, &id, 0, nullptr);
      SQLGetData(statement_, 2, SQL_C_DOUBLE, &amount, 0, nullptr);
      // Storing the offset from the first id lets one expected list serve both paths: 705 and 805
      // both become 5.
      stored.emplace_back(id - first, amount);
    }
    SQLFreeStmt(statement_, SQL_CLOSE);
    std::vector<std::pair<SQLBIGINT, double>> expected;
    for (SQLBIGINT i = 0; i < 10; ++i) {
      // These amounts are exact in binary, so comparing doubles for equality holds. A duplicated,
      // missing or swapped row makes the lists differ.
      expected.emplace_back(i, i == 0 ? 7.50 : i == 5 ? 8.25 : 1.25);
    }
    EXPECT_EQ(stored, expected);
  }
}

}  // namespace
