/*
 * Pins how job statistics and query statistics are read from JSON, written back and printed for
 * debugging. Each table row reads one JSON text into an object through ReadInto, which hands back
 * the error text, then writes the object out again and compares a single member. Going through the
 * writer lets one table cover fields of many types. After each table, a default object fixes the
 * member count, and checks on the debug text fix its format and what it leaves out.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_statistics.h"

#include <chrono>
#include <cstdint>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/model_test_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using testing_helpers::J;
using testing_helpers::ReadInto;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// The object is seeded before each read, so a row can tell a member that was left alone from one
// reset to its default.
TEST(JobStatistics, ReadCases) {
  // The rows contrast lenient and strict members: "totalBytesProcessed" takes 12345 or "12345",
  // while "completionRatio" refuses "0.5". The stack frame row shows clamping, where 1e300 becomes
  // 2147483647.
  struct Case {
    char const* in;
    char const* error;  // ending of the error text, "" for none
    char const* key;    // a written member to compare
    char const* value;
  } const cases[] = {
      {R"({})", "", "totalBytesProcessed", R"("-1")"},
      {R"({})", "", "numChildJobs", R"("-1")"},
      {R"({"totalBytesProcessed":"12345"})", "", "totalBytesProcessed", R"("12345")"},
      {R"({"totalBytesProcessed":12345})", "", "totalBytesProcessed", R"("12345")"},
      {R"({"totalSlotMs":"-5"})", "", "totalSlotMs", R"("7")"},
      {R"({"totalSlotMs":null})", "type must be number, but is null", "totalSlotMs", R"("7")"},
      {R"({"parentJobId":null,"transactionInfo":null,"quotaDeferments":null})", "",
       "quotaDeferments", R"(["old"])"},
      {R"({"reservation_id":"r1","reservationId":"r2"})", "", "reservation_id", R"("r1")"},
      {R"({"quotaDeferments":"x"})", "type must be array, but is string", "quotaDeferments", R"(["old"])"},
      {R"({"completionRatio":"0.5"})", "type must be number, but is string", "completionRatio", "0.0"},
      {R"({"completionRatio":1})", "", "completionRatio", "1.0"},
      {R"({"transactionInfo":{"transactionId":"t"}})", "", "transactionInfo", R"({"transactionId":"t"})"},
      {R"({"rowLevelSecurityStatistics":{"rowLevelSecurityApplied":true}})", "",
       "rowLevelSecurityStatistics", R"({"rowLevelSecurityApplied":true})"},
      {R"({"scriptStatistics":{"stackFrames":[{"startLine":2.9,"endLine":true,"endColumn":1e300}]}})", "",
       "scriptStatistics",
       R"({"evaluationKind":"","stackFrames":[{"startLine":2,"startColumn":0,"endLine":1,
           "endColumn":2147483647,"procedureId":"","text":""}]})"},
      {R"({"scriptStatistics":{"stackFrames":{}}})", "type must be array, but is object",
       "scriptStatistics", R"({"evaluationKind":"","stackFrames":[]})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    JobStatistics s;
    // Neither -5 nor null may overwrite this, so both rows expect "7".
    s.total_slot_time = std::chrono::milliseconds(7);
    s.quota_deferments = {"old"};
    // Matching the ending lets a row leave out the exception's id and prefix.
    EXPECT_THAT(ReadInto(s, c.in), EndsWith(c.error));
    // Values are compared as JSON, so spacing and member order in the expected text do not matter.
    EXPECT_EQ(nlohmann::json(s)[c.key], J(c.value));
  }
  nlohmann::json const written = JobStatistics{};
  // Adding or removing a written member must change this number.
  EXPECT_EQ(written.size(), 17u);
  EXPECT_EQ(written["scriptStatistics"], J(R"({"evaluationKind":"","stackFrames":[]})"));
  EXPECT_EQ(written["startTime"], "0");

  JobStatistics s;
  s.completion_ratio = 0.25;
  s.total_slot_time = std::chrono::milliseconds(1500);
  auto const text = s.DebugString("statistics");
  // The trailing space shows that the number ends there and another field follows.
  EXPECT_THAT(text, HasSubstr("completion_ratio: 0.25 "));
  // 1500 ms is printed in seconds, as 1.5s.
  EXPECT_THAT(text, HasSubstr(R"(total_slot_time { "1.5s" })"));
}

TEST(JobQueryStatistics, ReadCases) {
  JobQueryStatistics empty;
  ASSERT_EQ(ReadInto(empty, "{}"), "");
  // These seven counts share the -1 that marks a missing key. The braced list also needs them to
  // have one common type.
  for (auto v : {empty.estimated_bytes_processed, empty.total_partitions_processed,
                 empty.total_bytes_processed, empty.total_bytes_billed,
                 empty.num_dml_affected_rows, empty.ddl_affected_row_access_policy_count,
                 empty.transferred_bytes}) {
    EXPECT_EQ(v, -1);
  }
  // The billing tier has no such marker: a missing key reads as 0.
  EXPECT_EQ(empty.billing_tier, 0);

  // "billingTier" takes numbers only, refusing "5" and true, while "totalBytesBilled" accepts "5".
  // 3.9 is cut to 3, and 1e300 stops at the largest 64-bit integer. An empty "dmlStats" object
  // still sets its three counts to -1.
  struct Case {
    char const* in;
    char const* error;
    char const* key;
    char const* value;
  } const cases[] = {
      {R"({"billingTier":"5"})", "type must be number, but is string", "billingTier", "0"},
      {R"({"billingTier":true})", "type must be number, but is boolean", "billingTier", "0"},
      {R"({"totalBytesBilled":"5"})", "", "totalBytesBilled", R"("5")"},
      {R"({"billingTier":3.9})", "", "billingTier", "3"},
      {R"({"billingTier":1e300})", "", "billingTier", "9223372036854775807"},
      {R"({"dmlStats":{}})", "", "dmlStats",
       R"({"insertedRowCount":"-1","deletedRowCount":"-1","updatedRowCount":"-1"})"},
      {R"({"queryPlan":null})", "", "queryPlan", "[]"},
      {R"({"queryPlan":{}})", "type must be array, but is object", "queryPlan", "[]"},
      {R"({"ddlTargetRowAccessPolicy":{"policyId":"p"}})", "", "ddlTargetRowAccessPolicy",
       R"({"projectId":"","datasetId":"","tableId":"","policyId":"p"})"},
      {R"({"totalSlotMs":null})", "type must be number, but is null", "totalSlotMs", R"("0")"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    JobQueryStatistics s;
    EXPECT_THAT(ReadInto(s, c.in), EndsWith(c.error));
    EXPECT_EQ(nlohmann::json(s)[c.key], J(c.value));
  }
  nlohmann::json const written = JobQueryStatistics{};
  EXPECT_EQ(written.size(), 31u);
  EXPECT_EQ(written["billingTier"], 0);
  // The tier is written as a JSON number, unlike the byte counts, which are written as strings.
  EXPECT_TRUE(written["billingTier"].is_number());
  // A default object writes "0"; the -1 comes from reading.
  EXPECT_EQ(written["totalBytesBilled"], "0");

  JobQueryStatistics s;
  // Both members are filled with recognisable values, so their absence from the debug text below
  // is not just a matter of being empty.
  ASSERT_EQ(ReadInto(s, R"({"transferredBytes":"987654321",
      "undeclaredQueryParameters":[{"name":"secretparam","parameterType":{"type":"INT64"}}]})"), "");
  auto const text = s.DebugString("job_query_stats");
  EXPECT_THAT(text, Not(HasSubstr("987654321")));
  // The field names must be absent too, not only the values.
  EXPECT_THAT(text, Not(HasSubstr("transferred")));
  EXPECT_THAT(text, Not(HasSubstr("secretparam")));
  EXPECT_THAT(text, Not(HasSubstr("undeclared")));
  // Fixes the order of neighbouring fields, and shows that a zero duration prints as "0" and an
  // empty schema as "schema { }".
  EXPECT_THAT(text, HasSubstr("total_slot_time { \"0\" } cache_hit: false schema { } dml_stats {"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
