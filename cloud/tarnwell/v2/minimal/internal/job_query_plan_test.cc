/*
 * Checks how plan stages, timeline entries and the optimization statistics are read from JSON,
 * written back and printed. ReadInto parses text into an object and returns the error text, empty
 * on success; J turns expected JSON text into a value to compare with. Most cases start from a
 * fresh or deliberately preset object, so that what an absent, null or mistyped key leaves behind
 * can be told from what was read.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_query_plan.h"

#include <cfloat>
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/job_optimization_statistics.h"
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

TEST(QueryPlanStage, ReadWriteDebug) {
  QueryPlanStage stage;
  ASSERT_EQ(ReadInto(stage, R"({"name":"S00"})"), "");
  // Only "name" was given, so the counts show the -1 for an absent key while times and ratios keep
  // their defaults.
  EXPECT_EQ(stage.id, -1);
  EXPECT_EQ(stage.records_read, -1);
  EXPECT_EQ(stage.completed_parallel_inputs, -1);
  EXPECT_EQ(stage.wait_avg_time_spent, std::chrono::milliseconds(0));
  EXPECT_EQ(stage.write_ratio_max, 0.0);
  nlohmann::json const written = stage;
  // One key for each member of the stage: 5 written by hand, 7 counts, 8 ratios and 11 times. A
  // new member that is written to JSON changes this number.
  EXPECT_EQ(written.size(), 31u);
  EXPECT_EQ(written["recordsRead"], "-1");

  // `error` is the expected end of the message, so the text before it is not pinned. `value` is
  // JSON text, which keeps the string "0" apart from the number 0.
  struct Case {
    char const* in;
    char const* error;
    char const* key;
    char const* value;
  } const cases[] = {
      {R"({"waitMsAvg":"-1"})", "", "waitMsAvg", R"("0")"},
      {R"({"waitMsAvg":"250"})", "", "waitMsAvg", R"("250")"},
      {R"({"waitRatioAvg":true})", "type must be number, but is boolean", "waitRatioAvg", "0.0"},
      {R"({"inputStages":["1","2"]})", "", "inputStages", R"(["1","2"])"},
      {R"({"steps":[{"kind":"READ","substeps":["a"]}]})", "", "steps",
       R"([{"kind":"READ","substeps":["a"]}])"},
      {R"({"steps":{}})", "type must be array, but is object", "steps", "[]"},
      {R"({"recordsRead":null})", "type must be number, but is null", "recordsRead", R"("0")"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    QueryPlanStage s;
    EXPECT_THAT(ReadInto(s, c.in), EndsWith(c.error));
    // The written form is checked after failed reads too: a rejected value must leave the member
    // at its default, as with "steps":{} giving [].
    EXPECT_EQ(nlohmann::json(s)[c.key], J(c.value));
  }
  QueryPlanStage s;
  // 77 is a number no other member of this stage holds, so finding it in the text could only mean
  // that the input stages were printed.
  ASSERT_EQ(ReadInto(s, R"({"inputStages":["77"],"steps":[{"kind":"A"},{"kind":"B"}]})"), "");
  auto const text = s.DebugString("query_plan");
  EXPECT_THAT(text, Not(HasSubstr("77")));
  EXPECT_THAT(text, Not(HasSubstr("input_stages")));
  // Pins the order of the steps, one block for each, with nothing printed for their empty substeps
  // and compute_mode closing the text.
  EXPECT_THAT(text, HasSubstr(R"(steps { kind: "A" } steps { kind: "B" } compute_mode { value: "" } })"));
  EXPECT_THAT(QueryPlanStage{}.DebugString("q"), Not(HasSubstr("steps")));
  EXPECT_THAT(QueryPlanStage{}.DebugString("q"), HasSubstr("compute_mode {"));
}

TEST(QueryTimelineEntry, ReadWrite) {
  QueryTimelineEntry e;
  ASSERT_EQ(ReadInto(e, "{}"), "");
  nlohmann::json const written = e;
  // An empty object still yields all six keys, with the counts at -1 and the times at 0.
  EXPECT_EQ(written, J(R"({"elapsedMs":"0","totalSlotMs":"0","pendingUnits":"-1",
      "completedUnits":"-1","activeUnits":"-1","estimatedRunnableUnits":"-1"})"));
  EXPECT_EQ(written.size(), 6u);
}

TEST(OptimizationStatistics, ReadCases) {
  // `diff` is compared exactly. That works because 2.5 has an exact float form and the two huge
  // inputs are expected to clamp to plus or minus FLT_MAX.
  struct Case {
    char const* in;
    char const* error;
    std::int64_t standalone_stage_id;
    float diff;
  } const cases[] = {
      {R"({"stagePerformanceStandaloneInsights":[{"stageId":"3"}]})", "", -1, 0.0F},
      {R"({"stagePerformanceStandaloneInsights":{"stageId":"3","slotContention":true}})", "", 3, 0.0F},
      {R"({"stagePerformanceChangeInsights":{"inputDataChange":{"recordsReadDiffPercentage":true}}})", "", 9, 1.0F},
      {R"({"stagePerformanceChangeInsights":{"inputDataChange":{"recordsReadDiffPercentage":1e300}}})", "", 9, FLT_MAX},
      {R"({"stagePerformanceChangeInsights":{"inputDataChange":{"recordsReadDiffPercentage":-1e300}}})", "", 9, -FLT_MAX},
      {R"({"stagePerformanceChangeInsights":{"inputDataChange":{"recordsReadDiffPercentage":2.5}}})", "", 9, 2.5F},
      {R"({"stagePerformanceChangeInsights":{"inputDataChange":{"recordsReadDiffPercentage":"1"}}})",
       "type must be number, but is string", 9, 0.0F},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    PerformanceInsights p;
    // The preset 9 separates three outcomes: 9 means the record was absent and left alone, 3 means
    // its "stageId" was read, and -1 means the record was visited but no "stageId" was found, as
    // happens with the array in the first row.
    p.stage_performance_standalone_insights.stage_id = 9;
    EXPECT_THAT(ReadInto(p, c.in), EndsWith(c.error));
    EXPECT_EQ(p.stage_performance_standalone_insights.stage_id, c.standalone_stage_id);
    EXPECT_EQ(p.stage_performance_change_insights.input_data_change.records_read_diff_percentage,
              c.diff);
  }
  // Ids are "0" here, not "-1", because -1 comes from reading and this object was never read.
  EXPECT_EQ(nlohmann::json(PerformanceInsights{}),
            J(R"({"avgPreviousExecutionMs":"0",
                  "stagePerformanceStandaloneInsights":{"stageId":"0","slotContention":false,"insufficientShuffleQuota":false},
                  "stagePerformanceChangeInsights":{"stageId":"0","inputDataChange":{"recordsReadDiffPercentage":0.0}}})"));

  MaterializedViewStatistics mv;
  ASSERT_EQ(ReadInto(mv, R"({"materializedView":[{"chosen":true}]})"), "");
  // The rule for absent counts holds inside list elements as well.
  EXPECT_EQ(nlohmann::json(mv)["materializedView"][0]["estimatedBytesSaved"], "-1");

  SearchStatistics search;
  // With one element in place, null can be seen to keep the vector while [] empties it.
  search.index_unused_reasons.resize(1);
  ASSERT_EQ(ReadInto(search, R"({"indexUnusedReasons":null})"), "");
  EXPECT_EQ(search.index_unused_reasons.size(), 1u);
  ASSERT_EQ(ReadInto(search, R"({"indexUnusedReasons":[]})"), "");
  EXPECT_TRUE(search.index_unused_reasons.empty());

  MetadataCacheStatistics cache;
  ASSERT_EQ(ReadInto(cache, R"({"tableMetadataCacheUsage":[{"explanation":"e","unusedReason":"U"}]})"), "");
  // The reason is a plain string in JSON but a block with `value` in the text, and table_reference
  // is printed although the input has none.
  EXPECT_THAT(cache.DebugString("metadata_cache_statistics"),
              HasSubstr(R"(table_metadata_cache_usage { explanation: "e" unused_reason { value: "U" } table_reference {)"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
