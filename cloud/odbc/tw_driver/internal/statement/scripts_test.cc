/*
 * Tests how a script's results and child jobs are gathered, against a fake client whose answers
 * are queued beforehand and whose calls are recorded. Some tests call PopulateScriptChildJobs
 * directly on a holder they fill themselves; others go through RunScript, which adds the post, the
 * wait for completion and the read of the parent. The statement and connection come from the
 * fixture and are shared within a test, so tests that loop over cases clear `child_jobs` before
 * each one.
 */
#include "cloud/odbc/tw_driver/internal/statement/scripts.h"

#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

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
using ::testing::ElementsAreArray;
using testing::FakeTWCall;
using testing::StatementFixture;

// A listed job of the script "script-1".
tw::ListFormatJob Child(const std::string& id, const std::string& type,
                        const std::string& kind = "STATEMENT",
                        const std::string& location = "EU") {
  // The defaults describe a child that counts. Tests change `kind` to have it skipped, or
  // `location` to see which reference is used for the read.
  tw::ListFormatJob job;
  job.job_reference.project_id = "test-project";
  job.job_reference.job_id = id;
  job.job_reference.location = location;
  job.statistics.job_query_stats.statement_type = type;
  job.statistics.script_statistics.evaluation_kind.value = kind;
  job.statistics.parent_job_id = "script-1";
  return job;
}

// Complete results of one text column holding `value`.
tw::GetQueryResults ResultsOf(const std::string& column,
                              const std::string& value,
                              std::int64_t affected_rows = -1) {
  // A count of -1 stands for a statement that changes no rows; tests of the count pass their own.
  tw::GetQueryResults results;
  results.job_complete = true;
  results.schema = MakeSchema(column + ":STRING");
  results.rows = MakeRows(results.schema, {{value}});
  results.total_rows = 1;
  results.num_dml_affected_rows = affected_rows;
  return results;
}

// Offers the script's request and answer, a way to run them, and views of what was called and
// listed.
class ScriptsTest : public StatementFixture {
 protected:
  // The script's post answer: complete, in "EU", one row "parent".
  static tw::PostQueryResults ScriptAnswer(bool complete = true) {
    tw::PostQueryResults answer;
    answer.job_complete = complete;
    answer.job_reference.project_id = "test-project";
    answer.job_reference.job_id = "script-1";
    answer.job_reference.location = "EU";
    answer.schema = MakeSchema("s:STRING");
    // An incomplete answer has a schema but no rows, so its rows can only come from a later read.
    if (complete) answer.rows = MakeRows(answer.schema, {{"parent"}});
    answer.num_dml_affected_rows = -1;
    return answer;
  }
  static tw::PostQueryRequest Request() {
    tw::PostQueryRequest request;
    request.project_id = "test-project";
    request.query_request.query = "SELECT 1; SELECT 2";
    // Shows up as "7000" in the recorded arguments of the reads.
    request.query_request.timeout = std::chrono::milliseconds(7000);
    return request;
  }
  // The script run to completion as an execution runs it.
  odbc_internal::StatusRecordOr<QueryResultsHolder> RunScript() {
    // Goes through RunQuery, so the tests that use it cover the hand-over to CompleteScriptResults
    // as well.
    auto ran = RunQuery(&statement(), Request(), "SCRIPT",
                        MakeStatementWaitLimits(statement(), {}));
    if (!ran.ok()) return ran.record_or_success();
    return ran->results;
  }
  // Keeps the order in which the calls were made.
  std::vector<FakeTWCall> CallsOf(const std::string& operation) const {
    std::vector<FakeTWCall> out;
    for (auto const& c : fake().calls()) {
      if (c.operation == operation) out.push_back(c);
    }
    return out;
  }
  std::vector<std::string> ChildIds() const {
    std::vector<std::string> ids;
    for (auto const& c : statement().child_jobs)
      ids.push_back(c.job_reference.job_id);
    return ids;
  }
  // The value of the one cell of the holder's get-query-results payload.
  static std::string FirstCell(const QueryResultsHolder& holder) {
    const auto* page = std::get_if<tw::GetQueryResults>(&holder.results);
    if (page == nullptr || page->rows.empty() || page->rows.width(0) == 0) {
      return "<none>";
    }
    return std::string(page->rows.cell(0, 0).bytes);
  }
};

// The service lists a script's children newest first by default; whatever
// the order, the last one listed is served first and the rest are left for
// SQLMoreResults from the end of the list.
TEST_F(ScriptsTest, TheLastListedChildIsServedFirstInEitherOrder) {
  struct Case {
    std::vector<std::string> listed;
    std::string first;
  };
  // The same three children in both orders: c is served from a, b, c and a from c, b, a. This
  // shows that the place in the list decides, not the id.
  const Case cases[] = {{{"a", "b", "c"}, "c"}, {{"c", "b", "a"}, "a"}};
  for (const Case& c : cases) {
    statement().child_jobs.clear();
    std::vector<tw::ListFormatJob> jobs;
    for (auto const& id : c.listed) jobs.push_back(Child(id, "SELECT"));
    fake().list_all_jobs().Queue(jobs);
    fake().get_all_query_results().Queue(ResultsOf("v", "from " + c.first));
    QueryResultsHolder holder;
    // The job reference is all the holder needs here; without it the function returns success and
    // lists nothing.
    holder.job_reference = ScriptAnswer().job_reference;
    ASSERT_TRUE(
        PopulateScriptChildJobs(&statement(), holder, Request()).IsEmpty());
    // The child being served stays in the list, so all three ids are still there afterwards.
    EXPECT_THAT(ChildIds(), ElementsAreArray(c.listed));
    EXPECT_EQ(FirstCell(holder), "from " + c.first);
  }
  auto const lists = CallsOf("ListAllJobs");
  ASSERT_EQ(lists.size(), 2U);
  EXPECT_THAT(lists[0].arguments, ElementsAre("test-project", "script-1"));
  EXPECT_EQ(lists[0].max_retries, connection().dsn_configuration.MaxRetries);
  auto const reads = CallsOf("GetAllQueryResults");
  ASSERT_EQ(reads.size(), 2U);
  EXPECT_THAT(reads[0].arguments,
              ElementsAre("test-project", "c", "EU", "7000"));
  EXPECT_THAT(reads[1].arguments,
              ElementsAre("test-project", "a", "EU", "7000"));
  // The result columns are the served child's.
  const DescriptorHandle* ird =
      statement().GetDescriptorHandle(kImplementationRowDescriptor);
  // The script's own column is named "s", so "v" proves that the descriptor was filled from the
  // child.
  EXPECT_EQ(ird->RecordOrDefault(1).name, "v");
}

// The holder starts with a count of 5 and a child's read would bring 3, so the final count tells
// which of the two was kept.
TEST_F(ScriptsTest, CountsOnlyStatementChildrenAndTakesDmlCounts) {
  struct Case {
    const char* name;
    std::vector<tw::ListFormatJob> listed;
    std::vector<std::string> children;
    std::int64_t affected_rows;  // the holder's count afterwards
    bool reads_child;
  };
  // The first two cases leave one counted child each, which is below the two needed for a read. In
  // the others the last child listed is served, and its type decides whether the count changes
  // from 5 to 3.
  const Case cases[] = {
      {"procedure and expression skipped",
       {Child("p", "CREATE_PROCEDURE"), Child("e", "SELECT", "EXPRESSION"),
        Child("call", "CALL")},
       {"call"},
       5,
       false},
      {"single statement keeps the script's results",
       {Child("only", "SELECT")},
       {"only"},
       5,
       false},
      {"an UPDATE served first gives its count",
       {Child("s", "SELECT"), Child("u", "UPDATE")},
       {"s", "u"},
       3,
       true},
      {"a MERGE served first gives its count",
       {Child("s", "SELECT"), Child("m", "MERGE")},
       {"s", "m"},
       3,
       true},
      {"a SELECT served first keeps the script's count",
       {Child("u", "UPDATE"), Child("s", "SELECT")},
       {"u", "s"},
       5,
       true},
  };
  for (const Case& c : cases) {
    statement().child_jobs.clear();
    fake().list_all_jobs().Queue(c.listed);
    // Queued only where a read is expected, so that no unused answer is left over for the next
    // case.
    if (c.reads_child)
      fake().get_all_query_results().Queue(ResultsOf("v", "x", 3));
    QueryResultsHolder holder;
    holder.job_reference = ScriptAnswer().job_reference;
    holder.num_dml_affected_rows = 5;
    holder.results = ScriptAnswer();
    ASSERT_TRUE(
        PopulateScriptChildJobs(&statement(), holder, Request()).IsEmpty())
        << c.name;
    EXPECT_EQ(ChildIds(), c.children) << c.name;
    EXPECT_EQ(holder.num_dml_affected_rows, c.affected_rows) << c.name;
    // The kind of payload shows whether a read took place: the post answer stays in the holder
    // until a child's results replace it.
    EXPECT_EQ(std::holds_alternative<tw::GetQueryResults>(holder.results),
              c.reads_child)
        << c.name;
  }
}

// A child runs where its script runs: its own reference is used, and a
// listing without a location or project gives the parent's.
TEST_F(ScriptsTest, ChildResultsComeFromTheChildsOwnReference) {
  // This child has neither project nor location in the listing, and it comes last, so it is also
  // the one read.
  auto elsewhere = Child("b", "SELECT", "STATEMENT", "");
  elsewhere.job_reference.project_id.clear();
  fake().list_all_jobs().Queue(std::vector<tw::ListFormatJob>{
      Child("a", "SELECT", "STATEMENT", "asia-east1"), elsewhere});
  fake().get_all_query_results().Queue(ResultsOf("v", "b"));
  QueryResultsHolder holder;
  holder.job_reference = ScriptAnswer().job_reference;
  ASSERT_TRUE(
      PopulateScriptChildJobs(&statement(), holder, Request()).IsEmpty());
  ASSERT_EQ(statement().child_jobs.size(), 2U);
  // A location given in the listing is kept, although it differs from the parent's "EU".
  EXPECT_EQ(statement().child_jobs[0].job_reference.location, "asia-east1");
  EXPECT_EQ(statement().child_jobs[1].job_reference.location, "EU");
  EXPECT_EQ(statement().child_jobs[1].job_reference.project_id, "test-project");
  EXPECT_THAT(CallsOf("GetAllQueryResults").at(0).arguments,
              ElementsAre("test-project", "b", "EU", "7000"));
}

TEST_F(ScriptsTest, AnIncompleteParentIsAwaitedThenReadWholeThenItsChildren) {
  // The script goes through each stage: the post answer is incomplete, the first poll is too, and
  // the second poll is complete but has a page token, which calls for a read of the whole parent.
  fake().post_query().Queue(ScriptAnswer(/*complete=*/false));
  tw::GetQueryResults first;
  first.job_complete = false;
  fake().query_results().Queue(first);
  first = ResultsOf("s", "parent", -1);
  first.page_token = "page-2";
  fake().query_results().Queue(first);
  tw::GetQueryResults parent = ResultsOf("s", "parent", -1);
  fake().get_all_query_results().Queue(parent);
  // One child is not enough for a read of its own, so the only whole read recorded below is the
  // parent's.
  fake().list_all_jobs().Queue(
      std::vector<tw::ListFormatJob>{Child("a", "SELECT")});
  // A token left from an earlier execution must not survive the run.
  statement().page_token = "stale";
  auto holder = RunScript();
  ASSERT_TRUE(holder.ok()) << holder.record()->message;
  EXPECT_EQ(FirstCell(*holder), "parent");
  EXPECT_EQ(holder->num_dml_affected_rows, -1);
  ASSERT_TRUE(holder->job_reference.has_value());
  EXPECT_EQ(holder->job_reference->job_id, "script-1");
  ASSERT_TRUE(statement().job_reference.has_value());
  EXPECT_EQ(statement().job_reference->location, "EU");
  EXPECT_TRUE(statement().page_token.empty());
  // One poll for the incomplete answer and one for the complete answer.
  EXPECT_EQ(CallsOf("QueryResults").size(), 2U);
  EXPECT_THAT(CallsOf("GetAllQueryResults").at(0).arguments,
              ElementsAre("test-project", "script-1", "EU", "7000"));
  EXPECT_THAT(ChildIds(), ElementsAre("a"));
}

// With no page token and no children the post answer itself remains as the result, and its count
// of 2 is taken over.
TEST_F(ScriptsTest, ACompleteAnswerIsKeptAndItsSessionAdopted) {
  auto answer = ScriptAnswer();
  answer.num_dml_affected_rows = 2;
  answer.session_info.session_id = "session-9";
  fake().post_query().Queue(answer);
  fake().list_all_jobs().Queue(std::vector<tw::ListFormatJob>{});
  auto holder = RunScript();
  ASSERT_TRUE(holder.ok()) << holder.record()->message;
  EXPECT_TRUE(std::holds_alternative<tw::PostQueryResults>(holder->results));
  EXPECT_EQ(holder->num_dml_affected_rows, 2);
  EXPECT_EQ(connection().session.id(), "session-9");
  // No page followed, so the parent was not read a second time.
  EXPECT_TRUE(CallsOf("GetAllQueryResults").empty());
  // A session the connection already has stays.
  answer.session_info.session_id = "session-10";
  fake().post_query().Queue(answer);
  fake().list_all_jobs().Queue(std::vector<tw::ListFormatJob>{});
  ASSERT_TRUE(RunScript().ok());
  EXPECT_EQ(connection().session.id(), "session-9");
}

// Each case breaks one step after arranging success for the steps before it, and expects the
// failing step's state and message to come back unchanged.
TEST_F(ScriptsTest, FailuresOfEachStep) {
  const odbc_internal::StatusRecord service("42000", "Syntax error");
  struct Case {
    const char* name;
    // Works on the fixture's own connection and queues, so what it changes lasts until it is put
    // back.
    std::function<void()> arrange;
    std::string state;
    std::string message;
  };
  const Case cases[] = {
      {"not connected", [&] { connection().connected = false; }, "08S01",
       "Connection to the data source is broken"},
      {"no client", [&] { connection().client.reset(); }, "HY000",
       "Invalid or null TW Client within the connection handle"},
      {"post", [&] { fake().post_query().Queue(service); }, "42000",
       "Syntax error"},
      {"parent read",
       [&] {
         auto answer = ScriptAnswer();
         // Without this token the parent would not be read, and the queued timeout would never be
         // met.
         answer.page_token = "page-2";
         fake().post_query().Queue(answer);
         fake().get_all_query_results().Queue(
             odbc_internal::StatusRecord("HYT00", "Timeout expired"));
       },
       "HYT00", "Timeout expired"},
      {"listing",
       [&] {
         fake().post_query().Queue(ScriptAnswer());
         fake().list_all_jobs().Queue(service);
       },
       "42000", "Syntax error"},
      {"child read",
       [&] {
         fake().post_query().Queue(ScriptAnswer());
         // Two children are the fewest that lead to a child's read.
         fake().list_all_jobs().Queue(std::vector<tw::ListFormatJob>{
             Child("a", "SELECT"), Child("b", "SELECT")});
         fake().get_all_query_results().Queue(service);
       },
       "42000", "Syntax error"},
  };
  // One case resets the connection's client; this copy lets the following cases run with it again.
  auto const client = connection().client;
  for (const Case& c : cases) {
    // Undoes what the case before may have broken.
    connection().connected = true;
    connection().client = client;
    statement().child_jobs.clear();
    c.arrange();
    auto holder = RunScript();
    ASSERT_FALSE(holder.ok()) << c.name;
    EXPECT_EQ(holder.record()->sql_state, c.state) << c.name;
    EXPECT_EQ(holder.record()->message, c.message) << c.name;
  }
  connection().client = client;
  // None of the failures has state "HY008", so no job may be cancelled, not even after the
  // timeout.
  EXPECT_TRUE(CallsOf("CancelJob").empty());
}

// A cancel seen while a child's results are read ends the read with
// "HY008" and cancels the job being read.
TEST_F(ScriptsTest, ACancelDuringAChildReadCancelsThatJob) {
  fake().post_query().Queue(ScriptAnswer());
  fake().list_all_jobs().Queue(std::vector<tw::ListFormatJob>{
      Child("a", "SELECT"), Child("b", "SELECT")});
  // Raises the cancel from within the read, when the listing is already done. The check handed to
  // the client must see it at once, which shows that it looks at the statement's flag anew on each
  // call.
  fake().get_all_query_results().SetHandler([this](const FakeTWCall&) {
    statement().cancel_requested = true;
    auto cancelled = fake().last_cancelled();
    EXPECT_TRUE(cancelled && cancelled());
    // It is the "HY008" state in the returned record, not the flag, that leads to the cancel on
    // the service.
    return odbc_tarnwell_client_interface::RecordOr<tw::GetQueryResults>(
        odbc_internal::StatusRecord("HY008", "Operation canceled"));
  });
  fake().cancel_job().Queue(tw::Job{});
  auto holder = RunScript();
  ASSERT_FALSE(holder.ok());
  EXPECT_EQ(holder.record()->sql_state, "HY008");
  auto const cancels = CallsOf("CancelJob");
  ASSERT_EQ(cancels.size(), 1U);
  // Child b is the last listed and therefore the one being read; neither the script's own job nor
  // child a is cancelled.
  EXPECT_THAT(cancels[0].arguments, ElementsAre("test-project", "b", "EU"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
