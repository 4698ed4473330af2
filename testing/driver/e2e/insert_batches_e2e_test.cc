// Parameter arrays on a plain INSERT ... VALUES through the unixODBC Driver
// Manager against the local service fake: one statement per batch of sets
// (10,000 parameters at most), the status array, the processed count, the
// row count and the records of a batch that fails in the middle; a batch
// retried after a lost answer inserts once; manual commit; SQLGetInfo; and
// pyodbc's executemany with and without fast_executemany.
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::CommandRun;
using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::RunPyodbcCases;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::testing::EndsWith;
using ::testing::HasSubstr;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_insert_batches_e2e_XXXXXX", "demo-project"));

const std::string& FakeUrl() { return FakeEnvironment::setup_.endpoints.http; }

constexpr char kInsertOrders[] =
    "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
    "VALUES (?, ?, ?, ?)";

// The request ids of the fake's jobs.query calls of executions with
// parameters ("odbc_batch_..."; statements without parameters, such as a
// BEGIN, get ids of another form).
std::vector<std::string> QueryRequestIds() {
  std::vector<std::string> ids;
  const nlohmann::json record = RequestRecord(FakeUrl());
  for (const auto& call : record["requests"]) {
    const std::string id = call["requestId"];
    if (call["endpoint"] == "jobs.query" && id.rfind("odbc_batch_", 0) == 0) {
      ids.push_back(id);
    }
  }
  return ids;
}

int DryRuns() {
  int count = 0;
  const nlohmann::json record = RequestRecord(FakeUrl());
  for (const auto& call : record["requests"]) {
    count += call["dryRun"].get<bool>() ? 1 : 0;
  }
  return count;
}

struct Record {
  std::string state;
  std::string message;
  SQLLEN row = 0;
};

std::vector<Record> Records(SQLHSTMT statement) {
  std::vector<Record> records;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, statement, i, state,
                                     &native, message, sizeof message,
                                     &length))) {
      break;
    }
    Record record{reinterpret_cast<char*>(state),
                  reinterpret_cast<char*>(message), 0};
    SQLGetDiagField(SQL_HANDLE_STMT, statement, i, SQL_DIAG_ROW_NUMBER,
                    &record.row, 0, nullptr);
    records.push_back(record);
  }
  return records;
}

// The four columns of `shop.orders` for `n` sets, bound column-wise:
// order ids from `first_id` (the sets of `null_ids` with a NULL id, which
// the table refuses), customer 1, amount 1.25 (the sets of `bad_amounts`
// "x", which the driver cannot convert), 2024-05-01.
class OrderArrays {
 public:
  OrderArrays(std::size_t n, SQLBIGINT first_id,
              const std::set<std::size_t>& null_ids = {},
              const std::set<std::size_t>& bad_amounts = {})
      : ids_(n), id_indicators_(n, 0), customers_(n, 1), amounts_(n),
        amount_lengths_(n, SQL_NTS), days_(n), statuses_(n, 99) {
    for (std::size_t i = 0; i < n; ++i) {
      ids_[i] = first_id + static_cast<SQLBIGINT>(i);
      if (null_ids.count(i) != 0) id_indicators_[i] = SQL_NULL_DATA;
      std::snprintf(amounts_[i].text, sizeof amounts_[i].text, "%s",
                    bad_amounts.count(i) != 0 ? "x" : "1.25");
      days_[i] = SQL_DATE_STRUCT{2024, 5, 1};
    }
  }

  // Binds the arrays, the status array (unless `with_statuses` is false)
  // and the processed count.
  void Bind(SQLHSTMT statement, bool with_statuses = true) {
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                             reinterpret_cast<SQLPOINTER>(ids_.size()), 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR,
                             with_statuses ? statuses_.data() : nullptr, 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR,
                             &processed_, 0),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                               SQL_BIGINT, 0, 0, ids_.data(), 0,
                               id_indicators_.data()),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                               SQL_BIGINT, 0, 0, customers_.data(), 0,
                               nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_NUMERIC, 10, 2, amounts_.data(),
                               sizeof amounts_[0].text,
                               amount_lengths_.data()),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_TYPE_DATE,
                               SQL_TYPE_DATE, 10, 0, days_.data(), 0, nullptr),
              SQL_SUCCESS);
  }

  const std::vector<SQLUSMALLINT>& statuses() const { return statuses_; }
  SQLULEN processed() const { return processed_; }

 private:
  struct Amount {
    char text[8];
  };
  std::vector<SQLBIGINT> ids_;
  std::vector<SQLLEN> id_indicators_;
  std::vector<SQLBIGINT> customers_;
  std::vector<Amount> amounts_;
  std::vector<SQLLEN> amount_lengths_;
  std::vector<SQL_DATE_STRUCT> days_;
  std::vector<SQLUSMALLINT> statuses_;
  SQLULEN processed_ = 77;
};

class InsertBatchesE2eTest : public ConnectedStatementTest<> {
 protected:
  // A second connection, with a session and autocommit off.
  void ConnectInManualCommit(SQLHDBC* dbc) {
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, dbc), SQL_SUCCESS);
    SQLCHAR in[] = "DSN=TarnwellFake;EnableSession=1";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(*dbc, nullptr, in, SQL_NTS,
                                               nullptr, 0, nullptr,
                                               SQL_DRIVER_NOPROMPT)));
    ASSERT_EQ(SQLSetConnectAttr(
                  *dbc, SQL_ATTR_AUTOCOMMIT,
                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_SUCCESS);
  }

  // The orders whose ids lie in [low, high], counted through `dbc`.
  long CountOrders(SQLHDBC dbc, long low, long high) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQL_SUCCESS);
    const std::string sql =
        "SELECT COUNT(*) FROM `shop.orders` WHERE order_id BETWEEN " +
        std::to_string(low) + " AND " + std::to_string(high);
    std::string copy = sql;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(
        statement, reinterpret_cast<SQLCHAR*>(&copy[0]), SQL_NTS)));
    SQLBIGINT count = -1;
    EXPECT_EQ(SQLFetch(statement), SQL_SUCCESS);
    SQLGetData(statement, 1, SQL_C_SBIGINT, &count, 0, nullptr);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return static_cast<long>(count);
  }

  SQLRETURN ExecDirect(SQLHSTMT statement, const char* sql) {
    std::string copy = sql;
    return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(&copy[0]),
                         SQL_NTS);
  }
};

// 6,000 sets of four parameters go in batches of 2,500; the second batch
// holds NULL ids, which the table refuses, at the places of the table. The
// refused batch goes again in halves, and halves of those, down to the
// refused sets: every other set is stored, each refused set reads
// SQL_PARAM_ERROR with a record naming its row, and the third batch goes
// as well. The requests: the three batches and the halves sent. A value
// the driver cannot convert fails its set alone.
TEST_F(InsertBatchesE2eTest, OnlyTheRefusedSetsOfABatchFail) {
  struct Case {
    const char* name;
    // Sets the table refuses, and sets the driver cannot convert.
    std::set<std::size_t> refused;
    std::set<std::size_t> unconvertible;
    std::size_t requests;
  };
  const Case cases[] = {
      {"the first set of a batch", {2500}, {}, 25},
      {"a set in the middle of a batch", {3750}, {}, 24},
      {"the last set of a batch", {4999}, {}, 16},
      {"two sets of one batch", {2600, 4000}, {}, 38},
      // Fails alone, unsent: the batches go as they are, less that set.
      {"a value that cannot be converted", {}, {5499}, 3},
  };
  const std::size_t n = 6000;
  long first = 1000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first += 10000;
    OrderArrays orders(n, first, c.refused, c.unconvertible);
    orders.Bind(statement_);
    std::set<std::size_t> failed = c.refused;
    failed.insert(c.unconvertible.begin(), c.unconvertible.end());
    ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
    EXPECT_EQ(ExecDirect(statement_, kInsertOrders), SQL_SUCCESS_WITH_INFO);

    const std::vector<SQLUSMALLINT>& statuses = orders.statuses();
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(statuses[i], failed.count(i) != 0 ? SQL_PARAM_ERROR
                                                  : SQL_PARAM_SUCCESS)
          << "set " << i;
    }
    EXPECT_EQ(orders.processed(), n);
    const std::vector<Record> records = Records(statement_);
    ASSERT_EQ(records.size(), failed.size() + 1);
    std::size_t k = 0;
    for (std::size_t set : failed) {
      if (c.refused.count(set) != 0) {
        EXPECT_EQ(records[k].state, "42000");
        EXPECT_THAT(records[k].message, HasSubstr("[Tarnwell]"));
      } else {
        EXPECT_EQ(records[k].state, "22018");
      }
      EXPECT_EQ(records[k].row, static_cast<SQLLEN>(set + 1));
      ++k;
    }
    EXPECT_EQ(records.back().state, "01S01");
    const auto stored = static_cast<long>(n - failed.size());
    SQLLEN rows = -7;
    ASSERT_EQ(SQLRowCount(statement_, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, stored);
    EXPECT_EQ(QueryRequestIds().size(), c.requests);
    EXPECT_EQ(DryRuns(), 1);
    EXPECT_EQ(CountOrders(dbc_, first, first + static_cast<long>(n) - 1),
              stored);
    SQLFreeStmt(statement_, SQL_CLOSE);
  }
}

// Without a status array the application cannot see which sets failed:
// the call fails, its first record saying how many sets were stored and
// which row failed first, before each failed set's own record. The stored
// rows stay.
TEST_F(InsertBatchesE2eTest, WithoutAStatusArrayAFailedSetFailsTheCall) {
  const std::size_t n = 6000;
  const long first = 1100000;
  OrderArrays orders(n, first, {5499});
  orders.Bind(statement_, /*with_statuses=*/false);
  ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
  EXPECT_EQ(ExecDirect(statement_, kInsertOrders), SQL_ERROR);
  const std::vector<Record> records = Records(statement_);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].state, "42000");
  EXPECT_THAT(records[0].message,
              HasSubstr("5999 of 6000 parameter sets were stored; row 5500 "
                        "failed first"));
  EXPECT_EQ(records[0].row, 5500);
  EXPECT_EQ(records[1].state, "42000");
  EXPECT_EQ(records[1].row, 5500);
  EXPECT_EQ(orders.processed(), n);
  EXPECT_EQ(CountOrders(dbc_, first, first + 5999), 5999);
}

// The answer to the batch is lost after it ran (a 503 after running): the
// retry carries the same request id, the service answers it from the first
// run, and the rows are stored once.
TEST_F(InsertBatchesE2eTest, ARetriedBatchInsertsOnce) {
  const long first = 200000;
  OrderArrays orders(3, first);
  orders.Bind(statement_);
  ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
  ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/knobs",
                       R"({"endpoint": "jobs.query", )"
                       R"("fail": {"after_running": true}})"));
  ASSERT_EQ(ExecDirect(statement_, kInsertOrders), SQL_SUCCESS);
  EXPECT_EQ(orders.statuses(),
            std::vector<SQLUSMALLINT>(3, SQL_PARAM_SUCCESS));
  const std::vector<std::string> sent = QueryRequestIds();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], sent[1]);
  EXPECT_EQ(CountOrders(dbc_, first, first + 2), 3);
  SQLLEN rows = 0;
  ASSERT_EQ(SQLRowCount(statement_, &rows), SQL_SUCCESS);
  EXPECT_EQ(rows, 3);
}

// In manual-commit mode the batches run inside the transaction: a ROLLBACK
// removes every row of the array, a COMMIT keeps them.
TEST_F(InsertBatchesE2eTest, ManualCommit) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  ASSERT_NO_FATAL_FAILURE(ConnectInManualCommit(&dbc));
  const long first = 300000;
  for (const SQLSMALLINT completion : {SQL_ROLLBACK, SQL_COMMIT}) {
    SCOPED_TRACE(completion == SQL_COMMIT ? "commit" : "rollback");
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQL_SUCCESS);
    OrderArrays orders(4, first);
    orders.Bind(statement);
    ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
    ASSERT_EQ(ExecDirect(statement, kInsertOrders), SQL_SUCCESS);
    EXPECT_EQ(QueryRequestIds().size(), 1u);
    EXPECT_EQ(CountOrders(dbc, first, first + 3), 4);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, completion), SQL_SUCCESS);
    EXPECT_EQ(CountOrders(dbc_, first, first + 3),
              completion == SQL_COMMIT ? 4 : 0);
  }
  EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

// In manual-commit mode a refused set ends the service's transaction, and
// with it everything the transaction wrote: every set reads
// SQL_PARAM_ERROR, the record says that the transaction was rolled back
// and why, and the next statement begins a new transaction.
TEST_F(InsertBatchesE2eTest, ARefusalInManualCommitEndsTheTransaction) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  ASSERT_NO_FATAL_FAILURE(ConnectInManualCommit(&dbc));
  const long first = 1200000;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQL_SUCCESS);
  const std::string earlier =
      "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
      "VALUES (" + std::to_string(first) + ", 1, 1.25, DATE '2024-05-01')";
  ASSERT_EQ(ExecDirect(statement, earlier.c_str()), SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);

  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQL_SUCCESS);
  OrderArrays orders(3000, first + 1, {2000});
  orders.Bind(statement);
  EXPECT_EQ(ExecDirect(statement, kInsertOrders), SQL_ERROR);
  EXPECT_EQ(orders.statuses(),
            std::vector<SQLUSMALLINT>(3000, SQL_PARAM_ERROR));
  EXPECT_EQ(orders.processed(), 3000u);
  const std::vector<Record> records = Records(statement);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].state, "42000");
  EXPECT_THAT(records[0].message, HasSubstr("rolled back"));
  // The first set of the refused request: which of its sets the service
  // refused is not known (parts of it would run outside the transaction).
  EXPECT_EQ(records[0].row, 1);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);

  // The next statement runs in a new transaction, which commits.
  ASSERT_TRUE(PostKnob(FakeUrl(), "/_fake/reset", "{}"));
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQL_SUCCESS);
  const std::string later =
      "INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
      "VALUES (" + std::to_string(first + 9999) + ", 1, 1.25, DATE '2024-05-01')";
  ASSERT_EQ(ExecDirect(statement, later.c_str()), SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  int begins = 0;
  const nlohmann::json sent = RequestRecord(FakeUrl())["requests"];
  for (const auto& call : sent) {
    begins += call["query"] == "BEGIN TRANSACTION;" ? 1 : 0;
  }
  EXPECT_EQ(begins, 1) << sent.dump();
  ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(CountOrders(dbc_, first, first + 3000), 0);
  EXPECT_EQ(CountOrders(dbc_, first + 9999, first + 9999), 1);
  EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

TEST_F(InsertBatchesE2eTest, GetInfoDescribesTheArrays) {
  SQLUINTEGER counts = 99;
  SQLUINTEGER selects = 99;
  ASSERT_EQ(SQLGetInfo(dbc_, SQL_PARAM_ARRAY_ROW_COUNTS, &counts, 0, nullptr),
            SQL_SUCCESS);
  ASSERT_EQ(SQLGetInfo(dbc_, SQL_PARAM_ARRAY_SELECTS, &selects, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(counts, static_cast<SQLUINTEGER>(SQL_PARC_NO_BATCH));
  EXPECT_EQ(selects, static_cast<SQLUINTEGER>(SQL_PAS_NO_SELECT));
}

TEST(InsertBatchesPyodbcTest, ExecutemanyWithAndWithoutFastExecutemany) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const char* source = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  CommandRun run = RunPyodbcCases(source, "pyodbc_batch_cases.py");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ok all"));
}

}  // namespace
