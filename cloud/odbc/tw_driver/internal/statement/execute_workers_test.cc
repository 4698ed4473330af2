// SQLPrepare, SQLExecute and SQLExecDirect over the fake service client:
// requests, states, parameter arrays, the first page, cancels and
// asynchronous tasks (also run under ThreadSanitizer).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/statement/execution.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/client/fake_steady_clock.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::testing::ElementsAre;
using testing::FakeTWClient;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::StatementFixture;

// The entry points take a non-const pointer, but ReadText copies the characters into a string and
// writes nothing back, so string literals can be passed.
SQLCHAR* Sql(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

tw::TableFieldSchema Field(const std::string& name, const std::string& type) {
  tw::TableFieldSchema field;
  field.name = name;
  field.type = type;
  field.mode = "NULLABLE";
  return field;
}

// Appends a row of text cells to `rows`.
void AddRow(tw::RowTable& rows, const std::vector<std::string>& cells) {
  rows.AddRow();
  for (const auto& c : cells) rows.AddCell(c);
}

// A finished query of `type` with a job in "EU".
tw::PostQueryResults Answer(const std::string& type, std::int64_t affected,
                            std::size_t rows = 0) {
  tw::PostQueryResults answer;
  answer.job_complete = true;
  answer.statement_type = type;
  answer.num_dml_affected_rows = affected;
  // Differs from the "test-project" of a dry run, so an assertion on the project shows which of
  // the two answers it was taken from.
  answer.job_reference.project_id = "job-project";
  answer.job_reference.job_id = "job-1";
  answer.job_reference.location = "EU";
  // Only a SELECT gets a schema and rows; for other types `rows` is ignored. With `rows` 3 the
  // cells are "0", "1" and "2".
  if (type == "SELECT") {
    answer.schema.fields = {Field("n", "INT64")};
    for (std::size_t i = 0; i < rows; ++i) {
      AddRow(answer.rows, {std::to_string(i)});
    }
  }
  return answer;
}

// A dry run finding `parameter_types` and a statement of `type`.
tw::Job DryRun(const std::string& type,
               std::vector<std::string> parameter_types = {}) {
  tw::Job job;
  job.job_reference.project_id = "test-project";
  job.job_reference.job_id = "dry";
  job.job_reference.location = "EU";
  job.statistics.job_query_stats.statement_type = type;
  if (type == "SELECT") {
    job.statistics.job_query_stats.schema.fields = {Field("n", "INT64")};
  }
  // One undeclared parameter per entry, in the order given, so the position in the list is the
  // parameter's number less one.
  for (auto& t : parameter_types) {
    tw::QueryParameter p;
    p.parameter_type.type = t;
    job.statistics.job_query_stats.undeclared_query_parameters.push_back(p);
  }
  return job;
}

// Calls the worker functions directly, without the statement lock that the exported functions
// hold; a test that depends on the lock takes it itself. Answers have to be queued on the fake
// before the call that uses them.
class ExecuteTest : public StatementFixture {
 protected:
  std::vector<std::string> Operations() const {
    std::vector<std::string> names;
    for (const auto& c : fake().calls()) names.push_back(c.operation);
    return names;
  }
  // The default length makes ReadText stop at the zero byte; tests of the length rules pass their
  // own. With asynchronous execution on, the same call both starts the task and polls it.
  SQLRETURN ExecDirect(const char* sql, SQLINTEGER length = SQL_NTS) {
    return SQLExecDirectInternal(statement_handle(), Sql(sql), length);
  }
  SQLRETURN Prepare(const char* sql) {
    return SQLPrepareInternal(statement_handle(), Sql(sql), SQL_NTS);
  }
  SQLRETURN Execute() { return SQLExecuteInternal(statement_handle()); }
};

TEST_F(ExecuteTest, SelectPutsTheFirstPageIntoTheStatement) {
  fake().post_query().Queue(Answer("SELECT", -1, 3));
  // Without parameters one request goes, whatever the parameter array size.
  statement().GetDescriptorHandle(kApplicationParamDescriptor)
      ->header.array_size = 3;
  ASSERT_EQ(ExecDirect("SELECT n FROM t"), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(statement().result_set.rows.size(), 3U);
  // The rows are already held, but executing does not move onto the first of them.
  EXPECT_EQ(statement().result_set.cursor, -1);
  EXPECT_TRUE(std::holds_alternative<tw::PostQueryResults>(
      statement().query_results.results));
  // No dry run without parameters; the job's reference is kept.
  EXPECT_THAT(Operations(), ElementsAre("PostQuery"));
  ASSERT_TRUE(statement().job_reference.has_value());
  EXPECT_EQ(statement().job_reference->location, "EU");
  EXPECT_EQ(statement().job_id, "job-1");
  // The request kept in the statement has taken over the project and location of the job that
  // answered.
  EXPECT_EQ(statement().query_request.project_id, "job-project");
  EXPECT_EQ(statement().query_request.query_request.location, "EU");
  const auto posted = fake().posted();
  ASSERT_EQ(posted.size(), 1U);
  // A single request has no request id; the sets of a parameter array do, as
  // OneRequestPerSetAndAFailedSetInTheMiddle shows.
  EXPECT_EQ(posted[0].query_request.request_id, "");
  // The result columns are described from the answer.
  SQLSMALLINT columns = 0;
  ASSERT_EQ(SQLNumResultColsInternal(statement_handle(), &columns),
            SQL_SUCCESS);
  EXPECT_EQ(columns, 1);
}

// A known count of zero gives SQL_NO_DATA, which is an outcome and not a failure: the state still
// becomes STMT_EXECUTED and no diagnostic record is left.
TEST_F(ExecuteTest, OutcomesByStatementType) {
  struct Case {
    const char* type;
    std::int64_t affected;
    SQLRETURN expected;
    StatementState state;
    SQLLEN row_count;
  };
  const Case cases[] = {
      {"UPDATE", 0, SQL_NO_DATA, STMT_EXECUTED, 0},
      {"MERGE", 0, SQL_NO_DATA, STMT_EXECUTED, 0},
      {"DELETE", 4, SQL_SUCCESS, STMT_EXECUTED, 4},
      {"CREATE_TABLE", -1, SQL_SUCCESS, STMT_EXECUTED, -1},
      // An unknown count is not "no data".
      {"INSERT", -1, SQL_SUCCESS, STMT_EXECUTED, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Puts the statement back to its starting state, so that no case builds on the outcome of the
    // one before.
    SetState(STMT_ALLOCATED);
    fake().post_query().Queue(Answer(c.type, c.affected));
    EXPECT_EQ(ExecDirect("SOME STATEMENT"), c.expected);
    EXPECT_EQ(statement().state, c.state);
    EXPECT_EQ(RecordCount(), 0U);
    // Starts at a value no case expects, so a call that leaves the output untouched fails the
    // comparison; the 9 in `columns` does the same.
    SQLLEN count = 99;
    ASSERT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
    EXPECT_EQ(count, c.row_count);
    SQLSMALLINT columns = 9;
    // Either success code will do for a statement without a result set; what counts is that zero
    // columns are reported.
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLNumResultColsInternal(statement_handle(), &columns)));
    EXPECT_EQ(columns, 0);
  }
}

TEST_F(ExecuteTest, TextLengthsAndStates) {
  // Length 0 is refused before the text is looked at, although the text itself is good.
  EXPECT_EQ(ExecDirect("SELECT 1", 0), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY090");
  EXPECT_EQ(MessageOf(), "Invalid query length");
  // SQL_NTS is negative but exempt from the length check, so this call gets as far as the empty
  // text and fails with the other state.
  EXPECT_EQ(ExecDirect("", SQL_NTS), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY000");
  EXPECT_EQ(MessageOf(), "Query text is null or empty");
  // SQL_NTS is -3, so -7 is just a negative length and is refused like 0.
  EXPECT_EQ(SQLPrepareInternal(statement_handle(), Sql("x"), -7), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY090");
  // The refusals above left the state at STMT_ALLOCATED, which is what SQLExecute rejects here.
  EXPECT_EQ(Execute(), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Function sequence error - statement is not prepared");
  EXPECT_TRUE(fake().calls().empty());

  // A positive length is read exactly, not to a terminator.
  fake().post_query().Queue(Answer("SELECT", -1, 25));
  // The row limit travels as the pointer's value, not as an address. It cuts the 25 rows queued
  // above to the 10 checked below.
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_MAX_ROWS,
                                   reinterpret_cast<SQLPOINTER>(10), 0),
            SQL_SUCCESS);
  // The first 8 characters are "SELECT 1"; the blank and "trailing" must not reach the service.
  ASSERT_EQ(ExecDirect("SELECT 1 trailing", 8), SQL_SUCCESS);
  ASSERT_EQ(fake().posted().size(), 1U);
  EXPECT_EQ(fake().posted()[0].query_request.query, "SELECT 1");
  EXPECT_EQ(statement().result_set.rows.size(), 10U);
  // The previous SELECT left its cursor open. SQLExecDirect reports that as 24000, while
  // SQLExecute reports the same state as HY010.
  EXPECT_EQ(ExecDirect("SELECT 1"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "24000");
  EXPECT_EQ(MessageOf(), "Invalid cursor state.");
}

// The query asks for a first page of a quick size, or of the row limit
// when that is smaller.
TEST_F(ExecuteTest, FirstPageSize) {
  // A limit of 0 means no limit. Otherwise the smaller number wins: 10 asks for 10, while five
  // times kFirstPageRows still asks for kFirstPageRows.
  const struct {
    SQLULEN max_rows;
    std::uint32_t asked;
  } cases[] = {{0, kFirstPageRows},
               {10, 10},
               {kFirstPageRows, kFirstPageRows},
               {kFirstPageRows * 5, kFirstPageRows}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_rows);
    fake().post_query().Queue(Answer("SELECT", -1, 3));
    ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_MAX_ROWS,
                                     reinterpret_cast<SQLPOINTER>(c.max_rows),
                                     0),
              SQL_SUCCESS);
    ASSERT_EQ(ExecDirect("SELECT 1"), SQL_SUCCESS);
    // Without this the next round would be refused with 24000, because SQLExecDirect does not run
    // over an open cursor.
    statement().CloseCursor();
    // The fake keeps the requests of all rounds, so the last one belongs to this case.
    EXPECT_EQ(fake().posted().back().query_request.max_results, c.asked);
  }
}

TEST_F(ExecuteTest, EscapesRewrittenUnlessNoScan) {
  // Two answers for the two executions below, which differ only in the SQL_ATTR_NOSCAN setting.
  fake().post_query().Queue(Answer("SELECT", -1)).Queue(Answer("SELECT", -1));
  ASSERT_EQ(ExecDirect("SELECT {fn UCASE('a')}"), SQL_SUCCESS);
  statement().CloseCursor();
  ASSERT_EQ(
      SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_NOSCAN,
                             reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0),
      SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT {fn UCASE('a')}"), SQL_SUCCESS);
  const auto posted = fake().posted();
  ASSERT_EQ(posted.size(), 2U);
  // Checks that the escape is gone without fixing the exact text it is turned into.
  EXPECT_THAT(posted[0].query_request.query, Not(HasSubstr("{")));
  EXPECT_EQ(posted[1].query_request.query, "SELECT {fn UCASE('a')}");
}

TEST_F(ExecuteTest, ProcedureReturnValueRefusedBeforeAnyRequest) {
  // The return value marker is recognized with and without blanks around it, and on both the
  // direct and the prepare path.
  EXPECT_EQ(ExecDirect("{?=call sales.ping}"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HYC00");
  EXPECT_EQ(Prepare("{ ? = call sales.ping(1)}"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HYC00");
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  EXPECT_TRUE(fake().posted().empty());
}

TEST_F(ExecuteTest, PrepareThenExecuteAndFailures) {
  // A failed preparation leaves nothing prepared.
  fake().insert_job().Queue(odbc_internal::StatusRecord("42000", "bad"));
  // The synchronous path sets both the flag and the state from the record: an empty record gives
  // STMT_PREPARED, any other STMT_ALLOCATED.
  EXPECT_EQ(Prepare("SELEC 1"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "42000");
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  EXPECT_FALSE(statement().is_prepared);

  // A cancel left from earlier does not skip the work.
  statement().cancel_requested = true;
  fake().insert_job().Queue(DryRun("SELECT"));
  ASSERT_EQ(Prepare("SELECT n FROM t"), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_PREPARED);
  EXPECT_TRUE(statement().is_prepared);
  // SQLPrepareInternal clears the flag just before it starts new work; if it stayed set, it would
  // apply to a later operation.
  EXPECT_FALSE(statement().cancel_requested);
  // Preparing sends its dry run as an inserted job, so it takes its answer from insert_job() and
  // not from post_query().
  EXPECT_EQ(fake().calls().back().operation, "InsertJob");

  fake().post_query().Queue(Answer("SELECT", -1, 2));
  ASSERT_EQ(Execute(), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  // An open cursor has to be closed before the statement can be executed again.
  EXPECT_EQ(Execute(), SQL_ERROR);
  EXPECT_EQ(MessageOf(),
            "Function sequence error - statement has already executed");
  statement().CloseCursor();
  // Closing the cursor returns to STMT_PREPARED and not STMT_ALLOCATED, since the preparation is
  // still good; the next Execute() relies on it.
  EXPECT_EQ(statement().state, STMT_PREPARED);

  // The service's error comes back; the statement stays prepared.
  fake().post_query().Queue(
      odbc_internal::StatusRecord("HY000", "[Tarnwell] x"));
  EXPECT_EQ(Execute(), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "[Tarnwell] x");
  // SQLExecuteInternal passes STMT_PREPARED as the state to fall back to, so a failed execution
  // can be repeated without preparing again.
  EXPECT_EQ(statement().state, STMT_PREPARED);

  // Exec-direct with a stale cancel still runs.
  statement().cancel_requested = true;
  fake().post_query().Queue(Answer("SELECT", -1, 1));
  ASSERT_EQ(ExecDirect("SELECT 2"), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  // Direct execution replaces the statement text, so the earlier preparation no longer counts.
  EXPECT_FALSE(statement().is_prepared);
}

// Parameter arrays of a statement that is not batched (an INSERT ...
// SELECT): one request per set (insert_batches_test.cc has the batched
// INSERT ... VALUES).
class ParameterArrayTest : public ExecuteTest {
 protected:
  void PrepareWith(std::vector<std::string> types, const char* type) {
    // The parameters come from the queued dry run and not from the text, which has one marker
    // whatever `types` holds. DataAtExecutionRestartsAtParameterOne uses this to get two.
    fake().insert_job().Queue(DryRun(type, std::move(types)));
    ASSERT_EQ(Prepare("INSERT INTO t SELECT ?"), SQL_SUCCESS);
  }
};

TEST_F(ParameterArrayTest, OneRequestPerSetAndAFailedSetInTheMiddle) {
  PrepareWith({"INT64"}, "INSERT");
  // "x" cannot become an INT64, so the second set fails on the client and is never sent.
  char values[3][4] = {"1", "x", "3"};
  SQLLEN lengths[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
  // Buffer length 4 is the size of one element, so each set's value starts 4 bytes after the one
  // before.
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_CHAR, SQL_INTEGER, 0, 0, values, 4,
                                     lengths),
            SQL_SUCCESS);
  DescriptorHandle* apd =
      statement().GetDescriptorHandle(kApplicationParamDescriptor);
  DescriptorHandle* ipd =
      statement().GetDescriptorHandle(kImplementationParamDescriptor);
  apd->header.array_size = 3;
  // Row-wise with a stride of 4 bytes for the values.
  apd->header.bind_type = 0;
  SQLUSMALLINT status[3] = {9, 9, 9};
  SQLULEN processed = 77;
  ipd->header.array_status_ptr = status;
  ipd->header.rows_processed_ptr = &processed;
  // Two answers for three sets, because the set that fails to convert sends no request.
  fake().post_query().Queue(Answer("INSERT", 1)).Queue(Answer("INSERT", 1));

  EXPECT_EQ(Execute(), SQL_SUCCESS_WITH_INFO);
  // The failed set's own record, with its row, then "01S01".
  ASSERT_EQ(RecordCount(), 2U);
  EXPECT_EQ(StateOf(1), "22018");
  // Rows count from 1, so the value at index 1 is reported as row 2.
  EXPECT_EQ(statement().diagnostics.records[0].row_number, 2);
  EXPECT_EQ(StateOf(2), "01S01");
  EXPECT_EQ(MessageOf(2), "Error in row");
  EXPECT_EQ(status[0], SQL_PARAM_SUCCESS);
  EXPECT_EQ(status[1], SQL_PARAM_ERROR);
  EXPECT_EQ(status[2], SQL_PARAM_SUCCESS);
  // The failed set counts as processed too.
  EXPECT_EQ(processed, 3U);
  // One set that ran is enough for STMT_EXECUTED; compare the run below, where every set fails.
  EXPECT_EQ(statement().state, STMT_EXECUTED);
  const auto posted = fake().posted();
  ASSERT_EQ(posted.size(), 2U);
  EXPECT_THAT(posted[0].query_request.request_id,
              MatchesRegex("odbc_batch_[0-9]+_0"));
  // The suffix is the zero-based index of the set, not of the request: the second request sent is
  // for index 2, and no id ends in 1.
  EXPECT_THAT(posted[1].query_request.request_id,
              MatchesRegex("odbc_batch_[0-9]+_2"));
  // "odbc_batch_" has 11 characters, which leaves 19 of the 30 for digits. With a number of that
  // length the suffixes fall outside the comparison, so the numbers themselves must differ.
  EXPECT_NE(posted[0].query_request.request_id.substr(0, 30),
            posted[1].query_request.request_id.substr(0, 30));
  EXPECT_EQ(posted[0].query_request.parameter_mode, "POSITIONAL");
  EXPECT_EQ(posted[1].query_request.query_parameters[0].parameter_value.value,
            "3");
  // The dry run's location is the request's.
  EXPECT_EQ(posted[0].query_request.location, "EU");
  SQLLEN count = 0;
  ASSERT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
  // The counts of the sets that ran are added up, 1 + 1; the failed set adds nothing.
  EXPECT_EQ(count, 2);

  // Every set failing gives each set's record, the last set's error
  // returned, and the prepared state.
  char bad[3][4] = {"x", "y", "z"};
  // The binding holds the address of `values`, so the next execution reads the new contents
  // without binding again.
  std::memcpy(values, bad, sizeof bad);
  EXPECT_EQ(Execute(), SQL_ERROR);
  ASSERT_EQ(RecordCount(), 3U);
  for (std::int32_t row = 1; row <= 3; ++row) {
    EXPECT_EQ(statement().diagnostics.records[row - 1].row_number, row);
  }
  EXPECT_EQ(statement().state, STMT_PREPARED);
  // Still the two requests of the first run: none of the three bad sets reached the service.
  EXPECT_EQ(fake().posted().size(), 2U);
}

// In manual-commit mode a set the service refuses ends its transaction:
// the array stops, every set reads SQL_PARAM_ERROR (the one that ran was
// rolled back with the rest), the record says so, and the connection
// forgets the transaction.
TEST_F(ParameterArrayTest, ARefusedSetEndsTheTransaction) {
  PrepareWith({"INT64"}, "INSERT");
  SQLBIGINT values[3] = {1, 2, 3};
  // The type has a fixed size, so no buffer length is needed, and a null length pointer means that
  // no value is null.
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_SBIGINT, SQL_BIGINT, 0, 0, values, 0,
                                     nullptr),
            SQL_SUCCESS);
  DescriptorHandle* ipd =
      statement().GetDescriptorHandle(kImplementationParamDescriptor);
  statement()
      .GetDescriptorHandle(kApplicationParamDescriptor)
      ->header.array_size = 3;
  SQLUSMALLINT status[3] = {9, 9, 9};
  SQLULEN processed = 77;
  ipd->header.array_status_ptr = status;
  ipd->header.rows_processed_ptr = &processed;
  // Marks a transaction open by hand; this is what makes the refusal of one set undo the others.
  connection().session.set_transaction_open(true);
  fake()
      .post_query()
      .Queue(Answer("INSERT", 1))
      .Queue(odbc_internal::StatusRecord("42000", "[Tarnwell] refused", 400));

  EXPECT_EQ(Execute(), SQL_ERROR);
  // The third set is not sent once the second has been refused.
  EXPECT_EQ(fake().posted().size(), 2U);
  EXPECT_THAT(status, ::testing::Each(SQL_PARAM_ERROR));
  // All three sets count as processed, including the one that was never sent.
  EXPECT_EQ(processed, 3U);
  // A single record for the refused set, without a closing "01S01" or records for the sets it took
  // down with it.
  ASSERT_EQ(RecordCount(), 1U);
  EXPECT_THAT(MessageOf(1), ::testing::HasSubstr("[Tarnwell] refused"));
  EXPECT_THAT(MessageOf(1), ::testing::HasSubstr("rolled back"));
  EXPECT_EQ(statement().diagnostics.records[0].row_number, 2);
  EXPECT_FALSE(connection().session.transaction_open());
  EXPECT_EQ(statement().state, STMT_PREPARED);
}

TEST_F(ParameterArrayTest, PreparedUpdateMatchingNoRow) {
  fake().insert_job().Queue(DryRun("UPDATE"));
  ASSERT_EQ(Prepare("UPDATE t SET a = 1 WHERE FALSE"), SQL_SUCCESS);
  fake().post_query().Queue(Answer("UPDATE", 0));
  // The prepared path reports a count of zero as SQL_NO_DATA just as direct execution does.
  EXPECT_EQ(Execute(), SQL_NO_DATA);
  EXPECT_EQ(RecordCount(), 0U);
  EXPECT_EQ(statement().state, STMT_EXECUTED);
  SQLLEN count = -5;
  ASSERT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
  EXPECT_EQ(count, 0);
}

TEST_F(ParameterArrayTest, SelectArrayCountStaysUnknown) {
  PrepareWith({"INT64"}, "SELECT");
  SQLINTEGER values[2] = {1, 2};
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_LONG, SQL_INTEGER, 0, 0, values, 0,
                                     nullptr),
            SQL_SUCCESS);
  statement()
      .GetDescriptorHandle(kApplicationParamDescriptor)
      ->header.array_size = 2;
  fake()
      .post_query()
      .Queue(Answer("SELECT", -1, 1))
      .Queue(Answer("SELECT", -1, 1));
  ASSERT_EQ(Execute(), SQL_SUCCESS);
  // -1 stands for an unknown count and must not be summed: two answers of -1 stay -1 and do not
  // become -2.
  EXPECT_EQ(statement().dml_affected_rows, -1);
  EXPECT_EQ(statement().query_results.num_dml_affected_rows, -1);
}

TEST_F(ParameterArrayTest, DataAtExecutionRestartsAtParameterOne) {
  PrepareWith({"STRING", "STRING"}, "INSERT");
  SQLLEN at_exec[2] = {SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC};
  for (SQLUSMALLINT p = 1; p <= 2; ++p) {
    // The value pointer is no address here but the parameter's own number, which SQLParamData
    // hands back as the token. The length entry is what asks for the data later.
    ASSERT_EQ(
        SQLBindParameterInternal(
            statement_handle(), p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10,
            0, reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(p)), 0,
            &at_exec[p - 1]),
        SQL_SUCCESS);
  }
  // No answer is queued yet, because an execution that still needs data sends no request. The
  // second round starts from STMT_NEED_DATA and must ask for parameter 1 again, not go on to 2.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // An exchange left half-way is dropped by the next execution.
    ASSERT_EQ(Execute(), SQL_NEED_DATA);
    EXPECT_EQ(statement().state, STMT_NEED_DATA);
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLParamDataInternal(statement_handle(), &token), SQL_NEED_DATA);
    EXPECT_EQ(token, reinterpret_cast<SQLPOINTER>(1));
  }
  char piece[] = "abc";
  ASSERT_EQ(SQLPutDataInternal(statement_handle(), piece, SQL_NTS),
            SQL_SUCCESS);
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQLParamDataInternal(statement_handle(), &token), SQL_NEED_DATA);
  EXPECT_EQ(token, reinterpret_cast<SQLPOINTER>(2));
  // The length alone makes the parameter null, so no buffer is needed.
  ASSERT_EQ(SQLPutDataInternal(statement_handle(), nullptr, SQL_NULL_DATA),
            SQL_SUCCESS);
  // Needed only now: the SQLParamData call after the last parameter is the one that sends the
  // request.
  fake().post_query().Queue(Answer("INSERT", 1));
  ASSERT_EQ(SQLParamDataInternal(statement_handle(), &token), SQL_SUCCESS);
  const auto posted = fake().posted();
  // One request in all, so the two abandoned rounds sent nothing.
  ASSERT_EQ(posted.size(), 1U);
  const auto& sent = posted[0].query_request.query_parameters;
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[0].parameter_value.value, "abc");
  EXPECT_TRUE(sent[1].parameter_value.is_null);
}

// A fake whose waits return at once, and a job that keeps running until
// released.
class RunningJobTest : public ExecuteTest {
 protected:
  void SetUp() override {
    ExecuteTest::SetUp();
    // The connection uses this client from here on, so answers are set on running_ and CallsOf()
    // reads its calls. Client and waits share one fake clock, which lets a timeout pass without
    // real waiting.
    running_ = std::make_shared<FakeTWClient>(sleeper_, sleeper_.clock());
    connection().client = running_;
    tw::PostQueryResults started = Answer("SELECT", -1);
    // An unfinished first answer makes the statement poll for results, which the handler below
    // answers.
    started.job_complete = false;
    running_->post_query().SetHandler(
        [started](const testing::FakeTWCall&) { return started; });
    running_->query_results().SetHandler(
        [this](const testing::FakeTWCall&) -> StatusOr<tw::GetQueryResults> {
          tw::GetQueryResults page;
          // In asynchronous tests the handler runs on the task's thread while the test reads or
          // sets the same fields, so both sides take mu_.
          std::lock_guard<std::mutex> lock(mu_);
          ++polls_;
          polled_.notify_all();
          page.job_complete = released_;
          if (released_) {
            page.schema.fields = {Field("n", "INT64")};
            page.rows.clear();
            AddRow(page.rows, {"7"});
          }
          return page;
        });
    running_->cancel_job().SetHandler(
        [](const testing::FakeTWCall&) { return tw::Job(); });
    // A page of results names no statement type; the job does.
    running_->get_job().SetHandler([](const testing::FakeTWCall&) {
      tw::Job job;
      job.statistics.job_query_stats.statement_type = "SELECT";
      return job;
    });
    // Asynchronous execution is the setting for this class; tests of the synchronous path switch
    // it off first.
    ASSERT_EQ(SQLSetStmtAttrInternal(
                  statement_handle(), SQL_ATTR_ASYNC_ENABLE,
                  reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_ON), 0),
              SQL_SUCCESS);
  }
  // Returns once the job has been polled for its results.
  void AwaitPoll() {
    std::unique_lock<std::mutex> lock(mu_);
    // The wait tests the counter and not just the signal, so a poll that came before the wait is
    // not missed.
    polled_.wait(lock, [this] { return polls_ > 0; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    // No notification is needed: the job is polled repeatedly, and the next poll sees the flag.
    released_ = true;
  }
  std::vector<testing::FakeTWCall> CallsOf(const std::string& op) {
    std::vector<testing::FakeTWCall> found;
    for (auto& c : running_->calls()) {
      if (c.operation == op) found.push_back(c);
    }
    return found;
  }

  testing_util::RecordingSleeper sleeper_;
  std::shared_ptr<FakeTWClient> running_;
  // Guards released_ and polls_, and also the local flags of the test that holds back a dry run.
  std::mutex mu_;
  std::condition_variable polled_;
  bool released_ = false;
  int polls_ = 0;
};

TEST_F(RunningJobTest, ThreadSanitizerAsyncExecDirectPollsUntilDone) {
  ASSERT_EQ(ExecDirect("SELECT n FROM t"), SQL_STILL_EXECUTING);
  // The first call started the task and this one polls it. It cannot be done yet, as the job is
  // not released.
  EXPECT_EQ(ExecDirect("SELECT n FROM t"), SQL_STILL_EXECUTING);
  // Other functions wait their turn.
  EXPECT_EQ(Execute(), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY010");
  Release();
  // Waits without taking the result, which stays in the slot for the next SQLExecDirect to report.
  statement().exec_direct_task.Wait();
  ASSERT_EQ(ExecDirect("SELECT n FROM t"), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  ASSERT_EQ(statement().result_set.rows.size(), 1U);
  // The page was asked for where the job runs.
  auto polls = CallsOf("QueryResults");
  ASSERT_FALSE(polls.empty());
  EXPECT_THAT(polls[0].arguments,
              ElementsAre("job-project", "job-1", "EU", ""));
  // Without a dry run the completed job is read once for its type.
  auto jobs = CallsOf("GetJob");
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_THAT(jobs[0].arguments, ElementsAre("job-project", "job-1", "EU"));
}

TEST_F(RunningJobTest, ThreadSanitizerCancelEndsTheTaskAndTheJob) {
  running_->insert_job().Queue(DryRun("SELECT"));
  ASSERT_EQ(Prepare("SELECT n FROM t"), SQL_STILL_EXECUTING);
  statement().prepare_task.Wait();
  // The second call collects the finished task's record and frees the slot; until then the
  // preparation counts as pending.
  ASSERT_EQ(Prepare("SELECT n FROM t"), SQL_SUCCESS);
  ASSERT_EQ(statement().state, STMT_PREPARED);
  ASSERT_EQ(Execute(), SQL_STILL_EXECUTING);
  // Makes sure the job exists and is being polled, so that the cancel has a job to stop.
  AwaitPoll();
  ASSERT_EQ(SQLCancelInternal(statement_handle()), SQL_SUCCESS);
  // The poll tells the task to stop; the task cancels its job and ends,
  // and the poll after that shows the cancel.
  const SQLRETURN first = Execute();
  statement().execute_task.Wait();
  // The task may end before or after the first poll looks at it. If that poll already returned the
  // record, another Execute() would start a new execution instead of reporting this one, so it is
  // called again only after SQL_STILL_EXECUTING.
  if (first == SQL_STILL_EXECUTING) {
    EXPECT_EQ(Execute(), SQL_ERROR);
  } else {
    EXPECT_EQ(first, SQL_ERROR);
  }
  EXPECT_EQ(StateOf(), "HY008");
  EXPECT_EQ(MessageOf(), "Operation canceled");
  EXPECT_EQ(statement().state, STMT_PREPARED);
  auto cancels = CallsOf("CancelJob");
  ASSERT_EQ(cancels.size(), 1U);
  EXPECT_THAT(cancels[0].arguments, ElementsAre("job-project", "job-1", "EU"));
  // The statement runs again at once.
  running_->post_query().SetHandler(
      [](const testing::FakeTWCall&) { return Answer("SELECT", -1, 1); });
  ASSERT_EQ(SQLSetStmtAttrInternal(
                statement_handle(), SQL_ATTR_ASYNC_ENABLE,
                reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_OFF), 0),
            SQL_SUCCESS);
  ASSERT_EQ(Execute(), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
}

TEST_F(RunningJobTest, ThreadSanitizerSyncCancelFromAnotherThread) {
  ASSERT_EQ(SQLSetStmtAttrInternal(
                statement_handle(), SQL_ATTR_ASYNC_ENABLE,
                reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_OFF), 0),
            SQL_SUCCESS);
  // The cancel comes once the job is being polled.
  std::thread canceller;
  running_->query_results().SetHandler(
      [this, &canceller](
          const testing::FakeTWCall&) -> StatusOr<tw::GetQueryResults> {
        // The results are polled more than once, but only the first poll may start the thread:
        // assigning to a std::thread that is still joinable ends the program.
        if (!canceller.joinable()) {
          canceller =
              std::thread([this] { SQLCancelInternal(statement_handle()); });
        }
        // The job is never reported complete, so only the cancel can end the call.
        return tw::GetQueryResults();
      });
  {
    // As the export does, the call holds the statement's lock: SQLCancel
    // then only raises the flag.
    std::lock_guard<std::mutex> call(statement().mutex);
    EXPECT_EQ(ExecDirect("SELECT n FROM t"), SQL_ERROR);
  }
  // The thread has to be joined before `canceller` is destroyed, and its cancel call is then over
  // before the statement is examined.
  canceller.join();
  EXPECT_EQ(StateOf(), "HY008");
  EXPECT_EQ(CallsOf("CancelJob").size(), 1U);
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
}

TEST_F(RunningJobTest, ThreadSanitizerFreeDuringATaskCancelsAndWaits) {
  ASSERT_EQ(ExecDirect("SELECT n FROM t"), SQL_STILL_EXECUTING);
  AwaitPoll();
  // The job is never released, so the free can return only by cancelling the task. It also has to
  // wait for it, because the task works through a raw pointer to the statement.
  SQLHSTMT handle = statement_handle();
  ASSERT_EQ(SQLFreeHandleInternal(SQL_HANDLE_STMT, handle), SQL_SUCCESS);
  // Asks the client and not the statement, which no longer exists.
  EXPECT_EQ(CallsOf("CancelJob").size(), 1U);
}

TEST_F(RunningJobTest, QueryTimeoutEndsThePollWithHYT00) {
  ASSERT_EQ(SQLSetStmtAttrInternal(
                statement_handle(), SQL_ATTR_ASYNC_ENABLE,
                reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_OFF), 0),
            SQL_SUCCESS);
  // The attribute is in seconds, while the message and the request below give the same limit as
  // 1000 milliseconds.
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_QUERY_TIMEOUT,
                                   reinterpret_cast<SQLPOINTER>(1), 0),
            SQL_SUCCESS);
  // The waits advance the fake clock until the second has passed.
  EXPECT_EQ(ExecDirect("SELECT n FROM t"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HYT00");
  EXPECT_EQ(MessageOf(), "The query timeout period of 1000ms has expired");
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  ASSERT_EQ(running_->posted().size(), 1U);
  // The limit is also sent with the request, besides ending the client's own polling.
  EXPECT_EQ(running_->posted()[0].query_request.timeout.count(), 1000);
}

TEST_F(RunningJobTest, ThreadSanitizerFailedAsyncPrepareLeavesNothingPrepared) {
  running_->insert_job().Queue(odbc_internal::StatusRecord("42000", "bad"));
  ASSERT_EQ(Prepare("SELEC 1"), SQL_STILL_EXECUTING);
  statement().prepare_task.Wait();
  // The task itself sets STMT_PREPARED even when it fails; the poll that collects its record moves
  // the state back to STMT_ALLOCATED.
  EXPECT_EQ(Prepare("SELEC 1"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "42000");
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  EXPECT_FALSE(statement().is_prepared);
  EXPECT_EQ(Execute(), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Function sequence error - statement is not prepared");
}

// A cancel that comes after the dry run was sent, and that the dry run's
// answer outruns: the polls go on while it is awaited, and then show the
// preparation it completed, not a cancel of work that was done.
TEST_F(RunningJobTest, ThreadSanitizerAPrepareThatCompletesFirstKeepsItsOutcome) {
  // The dry run is held until the test lets it answer.
  bool asked = false;
  // Both flags are guarded by mu_ and captured by reference, so the task has to end before the
  // test returns; the Wait() below sees to that.
  bool answer = false;
  running_->insert_job().SetHandler([&](const testing::FakeTWCall&) {
    std::unique_lock<std::mutex> lock(mu_);
    asked = true;
    polled_.notify_all();
    // Waiting releases mu_, so the test can take it to set `answer`. The condition variable serves
    // two different conditions, and each waiter checks its own flag.
    polled_.wait(lock, [&] { return answer; });
    return DryRun("SELECT");
  });
  ASSERT_EQ(Prepare("SELECT n FROM t"), SQL_STILL_EXECUTING);
  {
    std::unique_lock<std::mutex> lock(mu_);
    polled_.wait(lock, [&] { return asked; });
  }
  ASSERT_EQ(SQLCancelInternal(statement_handle()), SQL_SUCCESS);
  // This poll passes the cancel on to the task. The dry run is still held back, so the result
  // cannot be anything but SQL_STILL_EXECUTING.
  EXPECT_EQ(Prepare("SELECT n FROM t"), SQL_STILL_EXECUTING);
  {
    std::lock_guard<std::mutex> lock(mu_);
    answer = true;
    polled_.notify_all();
  }
  statement().prepare_task.Wait();
  // The poll reports the record the task ended with; the cancel by itself does not turn it into
  // "HY008".
  EXPECT_EQ(Prepare("SELECT n FROM t"), SQL_SUCCESS);
  EXPECT_TRUE(statement().is_prepared);
  EXPECT_EQ(statement().state, STMT_PREPARED);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
