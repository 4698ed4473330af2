/*
 * Drives `WaitForJobCompletion` against a fake client whose answers are queued or produced by a
 * handler, then checks the result and the sequence of requests. The fixture shares one sleeper and
 * its clock between the client and the deadlines, so time in the polling loop and time in the
 * limits agree. `Posted` and `Page` build matching answers for the same job, which lets the two
 * roads be compared.
 */
#include "cloud/odbc/tw_driver/internal/statement/job_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "testing/client/fake_steady_clock.h"
#include "testing/driver/fake_tw_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::testing::ElementsAre;
using testing::FakeTWClient;

// An incomplete answer still carries the job reference but no statement type, so the type has to
// come from the caller or from the job.
tw::PostQueryResults Posted(bool complete) {
  tw::PostQueryResults answer;
  answer.job_complete = complete;
  answer.job_reference = {"p", "job-1", "EU"};
  if (complete) {
    answer.statement_type = "INSERT";
    answer.num_dml_affected_rows = 4;
  }
  return answer;
}

// The row count of 4 equals the one in `Posted`, so both roads must report the same number.
tw::GetQueryResults Page(bool complete) {
  tw::GetQueryResults page;
  page.job_complete = complete;
  if (complete) {
    page.num_dml_affected_rows = 4;
    page.page_token = "next";
    page.schema.fields.resize(1);
    page.schema.fields[0].name = "n";
    page.schema.fields[0].type = "INT64";
  }
  return page;
}

class JobWaitTest : public ::testing::Test {
 protected:
  JobWaitTest()
      : client_(std::make_shared<FakeTWClient>(sleeper_, sleeper_.clock())) {
    target_.client = client_;
    target_.job = {"p", "job-1", "EU"};
  }
  // Names every call the client has seen so far, in order. The list is not reset between waits
  // within a test.
  std::vector<std::string> Operations() const {
    std::vector<std::string> names;
    for (const auto& c : client_->calls()) names.push_back(c.operation);
    return names;
  }

  // Declared before `client_` because members are initialised in declaration order and the client
  // is built from the sleeper and its clock.
  testing_util::RecordingSleeper sleeper_;
  std::shared_ptr<FakeTWClient> client_;
  JobWaitTarget target_;
};

// Both roads give the same completed job; only the polled one asks.
TEST_F(JobWaitTest, ACompleteAnswerAndAnAwaitedJobGiveTheSameResult) {
  JobWaitLimits limits;
  auto at_once = WaitForJobCompletion(target_, Posted(true), "", limits);
  ASSERT_TRUE(at_once.ok()) << at_once.record()->message;
  // Also shows that the calls listed further down all belong to the polled wait.
  EXPECT_TRUE(Operations().empty());
  EXPECT_EQ(at_once->statement_type, "INSERT");
  EXPECT_EQ(at_once->num_dml_affected_rows, 4);
  EXPECT_TRUE(
      std::holds_alternative<tw::PostQueryResults>(at_once->first_page));

  // Two incomplete pages force two more rounds, giving three QueryResults calls. The known type
  // passed below is empty, so one GetJob follows them.
  client_->query_results()
      .Queue(Page(false))
      .Queue(Page(false))
      .Queue(Page(true));
  tw::Job job;
  job.statistics.job_query_stats.statement_type = "INSERT";
  client_->get_job().Queue(job);
  auto awaited = WaitForJobCompletion(target_, Posted(false), "", limits);
  ASSERT_TRUE(awaited.ok()) << awaited.record()->message;
  EXPECT_THAT(Operations(), ElementsAre("QueryResults", "QueryResults",
                                        "QueryResults", "GetJob"));
  EXPECT_EQ(awaited->statement_type, "INSERT");
  EXPECT_EQ(awaited->num_dml_affected_rows, 4);
  EXPECT_EQ(awaited->page_token, "next");
  EXPECT_EQ(awaited->schema.fields.size(), 1U);
  EXPECT_EQ(awaited->job_reference.job_id, "job-1");
  // The variant's alternative tells which road was taken: a page of results here, the post's own
  // answer above.
  EXPECT_TRUE(std::holds_alternative<tw::GetQueryResults>(awaited->first_page));
}

TEST_F(JobWaitTest, AKnownStatementTypeNeedsNoReadOfTheJob) {
  // One complete page ends the loop in its first round, and "SELECT" from the caller fills the
  // type that the page lacks.
  client_->query_results().Queue(Page(true));
  auto awaited =
      WaitForJobCompletion(target_, Posted(false), "SELECT", JobWaitLimits{});
  ASSERT_TRUE(awaited.ok());
  EXPECT_EQ(awaited->statement_type, "SELECT");
  EXPECT_THAT(Operations(), ElementsAre("QueryResults"));
}

TEST_F(JobWaitTest, TheDeadlineTheCancelFlagAndTheTokenEndTheWait) {
  // The job never completes here, so a wait can end only through its limits.
  client_->query_results().SetHandler(
      [](const testing::FakeTWCall&) -> StatusOr<tw::GetQueryResults> {
        return Page(false);
      });
  std::atomic<bool> flag{false};
  bool token = false;
  struct Case {
    const char* name;
    // A function rather than a value, so that the flag, the token and the deadline's starting time
    // are set when the case runs, not when the table is built. The cases depend on their order,
    // since they share `flag` and `token`.
    std::function<JobWaitLimits()> limits;
    std::string state;
  };
  const Case cases[] = {
      {"deadline",
       [&] {
         return MakeJobWaitLimits(*sleeper_.clock(),
                                  std::chrono::milliseconds(500), &flag, {});
       },
       "HYT00"},
      {"flag",
       [&] {
         flag = true;
         // The empty duration is 0 ms, which sets no deadline, so HY008 can come only from the
         // flag.
         return MakeJobWaitLimits(*sleeper_.clock(), {}, &flag, {});
       },
       "HY008"},
      {"token",
       [&] {
         // Cleared again after the previous case, leaving the token as the only reason to stop.
         flag = false;
         token = true;
         return MakeJobWaitLimits(*sleeper_.clock(), {}, &flag,
                                  [&] { return token; });
       },
       "HY008"},
  };
  for (const Case& c : cases) {
    auto waited = WaitForJobCompletion(target_, Posted(false), "", c.limits());
    ASSERT_FALSE(waited.ok()) << c.name;
    EXPECT_EQ(waited.record()->sql_state, c.state) << c.name;
  }
  // With a null flag and an empty function only the deadline can end this wait. The message must
  // name the 500 ms asked for, not the time that actually went by.
  auto expired = WaitForJobCompletion(
      target_, Posted(false), "",
      MakeJobWaitLimits(*sleeper_.clock(), std::chrono::milliseconds(500),
                        nullptr, {}));
  EXPECT_EQ(expired.record()->message,
            "The query timeout period of 500ms has expired");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
