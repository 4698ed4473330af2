/*
 * Checks how request structs turn into URL paths, query parameters and debug text, without sending
 * anything. The two tests that build requests first install an endpoint through an OptionsSpan,
 * because BuildRestRequest takes its base endpoint from the current options. They then compare the
 * whole path and the whole parameter list, so an extra or reordered parameter fails. The debug
 * text test needs no span, since it only formats the structs.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Params = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::system_clock;

TEST(JobRequestTest, ListJobsParameters) {
  struct Case {
    std::string name;
    ListJobsRequest request;
    Params expected;
  };
  ListJobsRequest all;
  all.project_id = "P";
  all.all_users = true;
  all.max_results = 1000;
  all.min_creation_time = Clock::time_point{};
  // 1500 microseconds are 1.5 ms, so the expected "1" shows that the fraction is dropped. The
  // epoch in min_creation_time is a set optional and is therefore sent as "0", not skipped.
  all.max_creation_time =
      Clock::time_point{} + std::chrono::microseconds(1500);
  all.page_token = "tok";
  all.projection = Projection::Full();
  all.state_filter = StateFilter{"done"};
  all.parent_job_id = "script";
  // max_results keeps its default of 0, which must send no parameter, just like the -1 below.
  ListJobsRequest zero_max;
  zero_max.project_id = "P";
  ListJobsRequest negative_max = zero_max;
  negative_max.max_results = -1;
  ListJobsRequest before_epoch = zero_max;
  // This is -1.5 ms: truncation gives -1, where rounding down would give -2.
  before_epoch.min_creation_time =
      Clock::time_point{} - std::chrono::microseconds(1500);

  Case const cases[] = {
      {"defaults", zero_max, {}},
      {"negative max", negative_max, {}},
      {"truncated toward zero", before_epoch, {{"minCreationTime", "-1"}}},
      {"every field, fixed order",
       all,
       {{"allUsers", "true"},
        {"maxResults", "1000"},
        {"minCreationTime", "0"},
        {"maxCreationTime", "1"},
        {"pageToken", "tok"},
        {"projection", "FULL"},
        {"stateFilter", "done"},
        {"parentJobId", "script"}}},
  };
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h.example"));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = BuildRestRequest(c.request);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->path(), "https://h.example/tarnwell/v2/projects/P/jobs");
    EXPECT_THAT(r->parameters(), ElementsAreArray(c.expected));
  }
}

TEST(JobRequestTest, JobPathsAndLocation) {
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h.example"));
  std::string const base = "https://h.example/tarnwell/v2/projects/P/jobs";
  for (std::string location : {"", "EU"}) {
    SCOPED_TRACE(location);
    Params expected;
    if (!location.empty()) expected.emplace_back("location", location);
    // The slash in the job id must be escaped as %2F, otherwise "a/b" would become two path
    // segments.
    auto get = BuildRestRequest(GetJobRequest{"P", "a/b", location});
    ASSERT_TRUE(get.ok());
    EXPECT_EQ(get->path(), base + "/a%2Fb");
    EXPECT_THAT(get->parameters(), ElementsAreArray(expected));
    auto cancel = BuildRestRequest(CancelJobRequest{"P", "j", location});
    ASSERT_TRUE(cancel.ok());
    EXPECT_EQ(cancel->path(), base + "/j/cancel");
    EXPECT_THAT(cancel->parameters(), ElementsAreArray(expected));
  }
  InsertJobRequest insert;
  insert.project_id = "P";
  auto r = BuildRestRequest(insert);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->path(), base);
  EXPECT_THAT(r->parameters(), IsEmpty());
}

TEST(JobRequestTest, DebugStrings) {
  ListJobsRequest list;
  list.project_id = "p";
  list.max_creation_time = Clock::time_point{};
  list.projection = Projection::Full();
  // The unset min_creation_time is left out of the text, while empty strings, false and 0 are
  // printed.
  EXPECT_EQ(list.DebugString("L"),
            R"(L { project_id: "p" all_users: false max_results: 0 )"
            R"(max_creation_time { "1970-01-01T00:00:00Z" } page_token: "" )"
            R"(projection { value: "FULL" } state_filter { value: "" } )"
            R"(parent_job_id: "" })");
  InsertJobRequest insert;
  insert.project_id = "p";
  // The list is filled so that its absence from the text cannot be due to it being empty.
  insert.json_keys_to_omit = {"status"};
  auto const text = insert.DebugString("I");
  EXPECT_THAT(text, HasSubstr(R"(I { project_id: "p" job {)"));
  EXPECT_THAT(text, Not(HasSubstr("json_keys_to_omit")));
  EXPECT_EQ(CancelJobRequest({"p", "j", "EU"}).DebugString("C"),
            R"(C { project_id: "p" job_id: "j" location: "EU" })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
