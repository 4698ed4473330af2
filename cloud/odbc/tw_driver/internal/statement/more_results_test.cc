/*
 * Steps SQLMoreResults through a script's child jobs against a fake client and checks the state,
 * rows, row count, columns and client calls each step leaves. The base fixture starts with the
 * first child current, so one More() drops that child and reads the next one. Replies are queued,
 * or a handler set, before the call that uses them. The asynchronous fixture holds every read on a
 * promise until the test releases it, which fixes what the polls in between must answer.
 */
#include "cloud/odbc/tw_driver/internal/statement/more_results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <future>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/result_builders.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_tw_driver_testing::MakeRows;
using odbc_tw_driver_testing::MakeSchema;
using ::testing::ElementsAre;
using testing::FakeTWCall;
using testing::StatementFixture;

// A finished reply in one piece, its total equal to the rows given. The default of -1 means that
// the child reported no count.
tw::GetQueryResults Complete(const std::string& schema,
                             const std::vector<std::vector<std::string>>& rows,
                             std::int64_t affected_rows = -1) {
  tw::GetQueryResults results;
  results.job_complete = true;
  results.schema = MakeSchema(schema);
  results.rows = MakeRows(results.schema, rows);
  results.total_rows = rows.size();
  results.num_dml_affected_rows = affected_rows;
  return results;
}

class MoreResultsTest : public StatementFixture {
 protected:
  void SetUp() override {
    StatementFixture::SetUp();
    // A script executed: its first child "a" is current.
    SetPreparedStatementType("SCRIPT");
    SetState(STMT_CURSOR_OPEN);
  }
  // Children listed newest first: `ids` in reverse, the first one current.
  void Children(const std::vector<std::pair<std::string, std::string>>& ids) {
    // The driver takes children from the back of the list. For a, b, c this adds c, b, a, so the
    // first More() removes "a" and reads "b".
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
      AddChildJob(it->first, it->second, "EU");
    }
  }
  SQLRETURN More() { return SQLMoreResultsInternal(statement_handle()); }
  // Leaves out other operations, such as CancelJob, so that the size counts reads alone.
  std::vector<FakeTWCall> Reads() const {
    std::vector<FakeTWCall> out;
    for (auto const& c : fake().calls()) {
      if (c.operation == "GetAllQueryResults") out.push_back(c);
    }
    return out;
  }
  // Gives the first column as text. A missing row yields a marker, so a failed comparison prints
  // it instead of reading past the end.
  std::string Cell(std::size_t row) const {
    const auto& rows = statement().result_set.rows;
    if (row >= rows.size()) return "<none>";
    const auto& bytes = rows[row][0].bytes;
    return std::string(bytes.begin(), bytes.end());
  }
  SQLLEN RowCount() {
    SQLLEN count = 0;
    EXPECT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
    return count;
  }
  SQLSMALLINT IrdCount() const {
    return statement()
        .GetDescriptorHandle(kImplementationRowDescriptor)
        ->header.count;
  }
};

TEST_F(MoreResultsTest, ThreeSelectsThenNoData) {
  Children({{"a", "SELECT"}, {"b", "SELECT"}, {"c", "SELECT"}});
  // Two replies serve three children, because the result of "a" came with the execution.
  fake().get_all_query_results().Queue(Complete("v:STRING", {{"from b"}}));
  fake().get_all_query_results().Queue(
      Complete("w:STRING,x:INT64", {{"from c", "1"}}));
  EXPECT_EQ(More(), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(Cell(0), "from b");
  EXPECT_EQ(IrdCount(), 1);
  EXPECT_EQ(More(), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(Cell(0), "from c");
  // The columns of "b" were unbound before those of "c" were described, so the count is 2 and not
  // 3.
  EXPECT_EQ(IrdCount(), 2);
  EXPECT_EQ(More(), SQL_NO_DATA);
  EXPECT_EQ(statement().state, STMT_EXECUTED);
  // The last result set stays.
  EXPECT_EQ(Cell(0), "from c");
  // Asking again with the list already empty gives the same answer and still posts nothing.
  EXPECT_EQ(More(), SQL_NO_DATA);
  EXPECT_EQ(RecordCount(), 0U);
  auto const reads = Reads();
  // Stops the test here on a wrong count, as the two elements are indexed below.
  ASSERT_EQ(reads.size(), 2U);
  // Each child is read where it ran, in one piece.
  EXPECT_THAT(reads[0].arguments,
              ElementsAre("test-project", "b", "EU", "100000"));
  EXPECT_THAT(reads[1].arguments,
              ElementsAre("test-project", "c", "EU", "100000"));
}

TEST_F(MoreResultsTest, ChildKindsSetStateRowCountAndColumns) {
  struct Case {
    const char* type;
    std::int64_t affected;  // the child's reported count; -1 absent
    StatementState state;
    SQLLEN row_count;
  };
  // A DELETE count of 0 is a real count and differs from the unknown -1. The SELECT reports 9,
  // which must be ignored. It stands before CREATE_TABLE, so the last round also shows the column
  // count falling from 1 back to 0.
  const Case cases[] = {
      {"UPDATE", 4, STMT_EXECUTED, 4},
      {"INSERT", 1, STMT_EXECUTED, 1},
      {"DELETE", 0, STMT_EXECUTED, 0},
      {"MERGE", 7, STMT_EXECUTED, 7},
      {"UPDATE", -1, STMT_EXECUTED, -1},
      {"SELECT", 9, STMT_CURSOR_OPEN, -1},
      {"CREATE_TABLE", -1, STMT_EXECUTED, -1},
  };
  for (const Case& c : cases) {
    // The child read in the previous round is still in the list, as only the next More() would
    // remove it.
    statement().child_jobs.clear();
    Children({{"a", "SELECT"}, {"b", c.type}});
    const bool select = std::string(c.type) == "SELECT";
    fake().get_all_query_results().Queue(
        select ? Complete("v:STRING", {{"row"}}, c.affected)
               : Complete("", {}, c.affected));
    EXPECT_EQ(More(), SQL_SUCCESS) << c.type;
    EXPECT_EQ(statement().state, c.state) << c.type;
    EXPECT_EQ(RowCount(), c.row_count) << c.type << " " << c.affected;
    EXPECT_EQ(IrdCount(), select ? 1 : 0) << c.type;
  }
}

TEST_F(MoreResultsTest, MaxRowsCutsEachChild) {
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_MAX_ROWS, 2).IsEmpty());
  Children({{"a", "SELECT"}, {"b", "SELECT"}});
  // The reply holds three rows although the limit is 2: the cut happens while the rows are
  // processed, after the read.
  fake().get_all_query_results().Queue(
      Complete("v:STRING", {{"1"}, {"2"}, {"3"}}));
  EXPECT_EQ(More(), SQL_SUCCESS);
  EXPECT_EQ(statement().result_set.rows.size(), 2U);
}

TEST_F(MoreResultsTest, WithoutChildrenThereIsNoFurtherResult) {
  SetPreparedStatementType("SELECT");
  EXPECT_EQ(More(), SQL_NO_DATA);
  EXPECT_EQ(statement().state, STMT_EXECUTED);
  EXPECT_EQ(RecordCount(), 0U);
  EXPECT_TRUE(Reads().empty());
  // The last child was current: nothing is left to serve.
  AddChildJob("only", "SELECT");
  // With a single child the call removes it and finds the list empty, so it ends before any read.
  SetState(STMT_CURSOR_OPEN);
  EXPECT_EQ(More(), SQL_NO_DATA);
  EXPECT_TRUE(statement().child_jobs.empty());
  EXPECT_TRUE(Reads().empty());

  // Called directly, because SQLMoreResults answers SQL_NO_DATA for an empty list and never gets
  // to this error. The state differs too: allocated here, executed there.
  EXPECT_EQ(ActuallyGetMoreResults(&statement()).message,
            "No more result sets available");
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
}

TEST_F(MoreResultsTest, AFailedChildReadLeavesNoCursor) {
  Children({{"a", "SELECT"}, {"b", "SELECT"}});
  // Any error other than HY008 takes the path that closes the cursor and leaves the statement
  // executed.
  fake().get_all_query_results().Queue(
      odbc_internal::StatusRecord("HYT00", "Timeout expired"));
  EXPECT_EQ(More(), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HYT00");
  EXPECT_EQ(statement().state, STMT_EXECUTED);
  EXPECT_TRUE(statement().result_set.rows.empty());
}

// A cancel left over from earlier work does not stop new work; one that
// arrives while the child is read ends the call with "HY008" and cancels
// the child's job.
TEST_F(MoreResultsTest, OnlyACancelDuringTheReadCounts) {
  Children({{"a", "SELECT"}, {"b", "SELECT"}, {"c", "SELECT"}});
  // Stands for a cancel of earlier work; the call lowers the flag before it starts reading "b".
  statement().cancel_requested = true;
  fake().get_all_query_results().Queue(Complete("v:STRING", {{"from b"}}));
  EXPECT_EQ(More(), SQL_SUCCESS);
  EXPECT_EQ(Cell(0), "from b");

  // The handler runs inside the read, so raising the flag here is a cancel that arrives midway.
  // The predicate handed to the client must report it at once.
  fake().get_all_query_results().SetHandler([this](const FakeTWCall&) {
    statement().cancel_requested = true;
    auto cancelled = fake().last_cancelled();
    EXPECT_TRUE(cancelled && cancelled());
    return odbc_tarnwell_client_interface::RecordOr<tw::GetQueryResults>(
        odbc_internal::StatusRecord("HY008", "Operation canceled"));
  });
  // The HY008 reply makes the driver cancel the child's job, and that call needs an answer as
  // well.
  fake().cancel_job().Queue(tw::Job{});
  EXPECT_EQ(More(), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY008");
  EXPECT_EQ(MessageOf(), "Operation canceled");
  // The read leaves the state alone after a cancel; SQLMoreResults sets it.
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  std::vector<std::string> cancelled;
  for (auto const& c : fake().calls()) {
    if (c.operation == "CancelJob") cancelled = c.arguments;
  }
  // The second More() removed "b", so the job cancelled is that of "c", in the location where it
  // ran.
  EXPECT_THAT(cancelled, ElementsAre("test-project", "c", "EU"));
}

// The asynchronous cases also run under ThreadSanitizer: the task reads the
// child and installs its result on its own thread while the application
// polls.
class AsyncMoreResultsTest : public MoreResultsTest {
 protected:
  void SetUp() override {
    MoreResultsTest::SetUp();
    ASSERT_TRUE(statement()
                    .SetAttribute(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON)
                    .IsEmpty());
    Children({{"a", "SELECT"}, {"b", "SELECT"}, {"c", "SELECT"}});
    // Each read waits until the test lets it go; a canceled one fails as
    // the client does.
    fake().get_all_query_results().SetHandler([this,
                                               go = go_.get_future().share()](
                                                  const FakeTWCall& call) {
      // The future is shared, so every read can wait on it; once it is released, later reads pass
      // straight through. The cancel predicate is asked only after the wait, so a cancel made in
      // the meantime decides the outcome.
      go.wait();
      auto cancelled = fake().last_cancelled();
      if (cancelled && cancelled()) {
        return odbc_tarnwell_client_interface::RecordOr<tw::GetQueryResults>(
            odbc_internal::StatusRecord("HY008", "Operation canceled"));
      }
      // The second argument is the job id, so the cell tells which child was read.
      return odbc_tarnwell_client_interface::RecordOr<tw::GetQueryResults>(
          Complete("v:STRING", {{"from " + call.arguments[1]}}));
    });
  }
  // A test that stopped early may leave a task waiting in its read; it has to be let go before the
  // base fixture is torn down.
  void TearDown() override {
    Release();
    MoreResultsTest::TearDown();
  }
  // Setting a promise twice throws, and both a test and the teardown call this.
  void Release() {
    if (!released_) go_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> go_;
  bool released_ = false;
};

TEST_F(AsyncMoreResultsTest, PollsUntilTheChildIsRead) {
  EXPECT_EQ(More(), SQL_STILL_EXECUTING);
  EXPECT_EQ(statement().state, STMT_EXECUTING);
  // The task is held in its read, so this poll cannot find it ready.
  EXPECT_EQ(More(), SQL_STILL_EXECUTING);
  // Other work waits for the task.
  EXPECT_EQ(
      SQLPrepareInternal(
          statement_handle(),
          reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS),
      SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY010");
  Release();
  // Without this wait the next poll could still come too early and answer SQL_STILL_EXECUTING.
  statement().more_results_task.Wait();
  EXPECT_EQ(More(), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(Cell(0), "from b");
  // Fetching the outcome empties the slot; a slot still valid would make the next More() poll
  // again instead of moving on.
  EXPECT_FALSE(statement().more_results_task.valid());
}

TEST_F(AsyncMoreResultsTest, ACancelSeenByThePollStopsTheTaskAndItsJob) {
  fake().cancel_job().Queue(tw::Job{});
  EXPECT_EQ(More(), SQL_STILL_EXECUTING);
  // The lock is free and the state is executing, so the cancel only raises the flag; the next poll
  // acts on it.
  ASSERT_EQ(SQLCancelInternal(statement_handle()), SQL_SUCCESS);
  // Answers while the read is still held. The poll lowers the flag again, so the task learns of
  // the cancel through its own token.
  EXPECT_EQ(More(), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY008");
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  // Has to come before the next More(), which waits for the abandoned task and would otherwise
  // never return.
  Release();
  // The next call waits for the abandoned task, whose job was cancelled and
  // whose result was never installed; then it moves on to the next child.
  EXPECT_EQ(More(), SQL_STILL_EXECUTING);
  statement().more_results_task.Wait();
  EXPECT_EQ(More(), SQL_SUCCESS);
  // The first call removed "a" and the one after the cancel removed "b", so the cancelled child is
  // skipped and not read again.
  EXPECT_EQ(Cell(0), "from c");
  std::vector<std::string> cancelled;
  for (auto const& c : fake().calls()) {
    if (c.operation == "CancelJob") cancelled = c.arguments;
  }
  EXPECT_THAT(cancelled, ElementsAre("test-project", "b", "EU"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
