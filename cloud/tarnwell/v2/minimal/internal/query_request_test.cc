/*
 * Pins down what the query requests send: the REST path and parameters from BuildRestRequest, the
 * JSON body from to_json, and the debug text. The path tests install an OptionsSpan first, because
 * BuildRestRequest takes no options argument and the expected host is the one set in the span. The
 * table-driven tests keep input and expected output side by side and name the failing row through
 * SCOPED_TRACE. The JSON tests care about types as well as values, since some 64-bit values travel
 * as text and others as numbers.
 */
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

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
using ms = std::chrono::milliseconds;

TEST(QueryRequestTest, PostQueryPath) {
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h.example"));
  PostQueryRequest request;
  request.project_id = "my project";
  auto r = BuildRestRequest(request);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->path(),
            "https://h.example/tarnwell/v2/projects/my%20project/queries");
  EXPECT_THAT(r->parameters(), IsEmpty());
}

TEST(QueryRequestTest, GetQueryResultsParameters) {
  struct Case {
    std::string name;
    GetQueryResultsRequest request;
    Params expected;
  };
  // The requests are filled by position: project, job, page token, location, start index, max
  // results, timeout. Empty strings, a zero max results and a timeout of zero or below yield no
  // parameter, but startIndex is sent even at 0. 4294967295 is the largest 32-bit unsigned value.
  Case const cases[] = {
      {"defaults", {"P", "J", "", "", 0, 0, ms(0)}, {{"startIndex", "0"}}},
      {"negative timeout", {"P", "J", "", "", 0, 0, ms(-5)},
       {{"startIndex", "0"}}},
      {"largest max results", {"P", "J", "", "", 0, 4294967295U, ms(0)},
       {{"startIndex", "0"}, {"maxResults", "4294967295"}}},
      {"every field, fixed order", {"P", "J", "tok", "EU", 7, 10, ms(1500)},
       {{"pageToken", "tok"},
        {"location", "EU"},
        {"startIndex", "7"},
        {"maxResults", "10"},
        {"timeoutMs", "1500"}}},
  };
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h.example"));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = BuildRestRequest(c.request);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->path(), "https://h.example/tarnwell/v2/projects/P/queries/J");
    // ElementsAreArray compares order too, so a reordered but otherwise equal parameter list
    // fails.
    EXPECT_THAT(r->parameters(), ElementsAreArray(c.expected));
  }
}

// A job id must not add path segments: in "a/b c" the slash becomes %2F and the space %20, which
// leaves a single segment after queries/.
TEST(QueryRequestTest, JobIdIsOneSegment) {
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h.example"));
  GetQueryResultsRequest request;
  request.project_id = "P";
  request.job_id = "a/b c";
  auto r = BuildRestRequest(request);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->path(),
            "https://h.example/tarnwell/v2/projects/P/queries/a%2Fb%20c");
}

TEST(QueryRequestTest, DefaultJson) {
  nlohmann::json j;
  to_json(j, QueryRequest{});
  // The size is checked before the lookups below, because operator[] on a non-const json object
  // inserts a null for a missing key and would change the count.
  EXPECT_EQ(j.size(), 18U);
  EXPECT_EQ(j["maximumBytesBilled"], "0");
  EXPECT_EQ(j["timeoutMs"], 0);
  // A json 0.0 also compares equal to 0, so the integer type needs its own check.
  EXPECT_TRUE(j["timeoutMs"].is_number_integer());
  EXPECT_EQ(j["formatOptions"],
            nlohmann::json::parse(
                R"({"timestamp_output_format": "TIMESTAMP_OUTPUT_FORMAT_UNSPECIFIED",
                    "use_int64_timestamp": false})"));
  EXPECT_EQ(j["labels"], nlohmann::json::object());
  EXPECT_EQ(j["queryParameters"], nlohmann::json::array());
  EXPECT_EQ(j["connectionProperties"], nlohmann::json::array());
  EXPECT_FALSE(j.contains("queryResultsFormat"));
  EXPECT_FALSE(j.contains("jobCreationMode"));
}

TEST(QueryRequestTest, ConditionalAndTextMembers) {
  struct Case {
    std::string name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(QueryRequest&);
    std::string key;
    nlohmann::json expected;  // null: absent
  };
  // A negative timeout is written as it stands, -3, whereas the GET parameters leave it out. Text
  // keeps the largest int64 exact even for readers that store numbers as doubles, which are exact
  // only up to 2^53.
  Case const cases[] = {
      {"bytes billed -1", [](QueryRequest& r) { r.maximum_bytes_billed = -1; },
       "maximumBytesBilled", "-1"},
      {"bytes billed max",
       [](QueryRequest& r) {
         r.maximum_bytes_billed = std::numeric_limits<std::int64_t>::max();
       },
       "maximumBytesBilled", "9223372036854775807"},
      {"results format", [](QueryRequest& r) { r.query_results_format = "ARROW"; },
       "queryResultsFormat", "ARROW"},
      {"empty results format", [](QueryRequest& r) { r.query_results_format = ""; },
       "queryResultsFormat", nullptr},
      {"job creation required",
       [](QueryRequest& r) {
         r.job_creation_mode = JobCreationMode::JobCreationRequired();
       },
       "jobCreationMode", "JOB_CREATION_REQUIRED"},
      {"timeout", [](QueryRequest& r) { r.timeout = ms(-3); }, "timeoutMs", -3},
      {"max results", [](QueryRequest& r) { r.max_results = 4294967295U; },
       "maxResults", 4294967295U},
      {"labels", [](QueryRequest& r) { r.labels = {{"b", "2"}, {"a", "1"}}; },
       "labels", nlohmann::json{{"a", "1"}, {"b", "2"}}},
      {"property",
       [](QueryRequest& r) { r.connection_properties = {{"session_id", "s"}}; },
       "connectionProperties",
       nlohmann::json::array({{{"key", "session_id"}, {"value", "s"}}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    QueryRequest r;
    c.set(r);
    nlohmann::json j;
    to_json(j, r);
    // Absence is tested with contains, since j[c.key] would insert a null and make absent and null
    // look alike.
    if (c.expected.is_null()) {
      EXPECT_FALSE(j.contains(c.key));
    } else {
      EXPECT_EQ(j[c.key], c.expected);
    }
  }
}

// nlohmann::json keeps object members sorted by byte value, so maxResults precedes
// maximumBytesBilled: 'R' is 0x52 and 'i' is 0x69. Setting query_results_format adds one member to
// the 18 default ones, which gives the 19 keys listed.
TEST(QueryRequestTest, MembersComeOutInKeyOrder) {
  QueryRequest r;
  r.query_results_format = "JSON";
  nlohmann::json j;
  to_json(j, r);
  std::vector<std::string> keys;
  for (auto const& item : j.items()) keys.push_back(item.key());
  EXPECT_THAT(keys,
              ElementsAreArray(
                  {"connectionProperties", "createSession", "defaultDataset",
                   "dryRun", "formatOptions", "kind", "labels", "location",
                   "maxResults", "maximumBytesBilled", "parameterMode",
                   "preserveNulls", "query", "queryParameters",
                   "queryResultsFormat", "requestId", "timeoutMs",
                   "useLegacySql", "useQueryCache"}));
}

TEST(QueryRequestTest, DebugStrings) {
  PostQueryRequest post;
  post.project_id = "p";
  post.query_request.query = "SELECT 1";
  post.query_request.job_creation_mode = JobCreationMode::JobCreationRequired();
  // Filled in so that the last check shows the list is left out of the text, not merely empty.
  post.json_keys_to_omit = {"preserveNulls"};
  auto const text = post.DebugString("PostQueryRequest");
  EXPECT_THAT(text, HasSubstr(R"(project_id: "p" query_request {)"));
  EXPECT_THAT(text, HasSubstr(R"(query: "SELECT 1")"));
  EXPECT_THAT(text,
              HasSubstr(R"(job_creation_mode { value: "JOB_CREATION_REQUIRED" })"));
  EXPECT_THAT(text, Not(HasSubstr("json_keys_to_omit")));

  // The whole string is compared here, so field order, spacing and the form of the duration count:
  // ms(3) prints as { "3ms" }.
  GetQueryResultsRequest get{"p", "j", "t", "EU", 1, 2, ms(3)};
  EXPECT_EQ(get.DebugString("R"),
            R"(R { project_id: "p" job_id: "j" page_token: "t" location: "EU" )"
            R"(start_index: 1 max_results: 2 timeout { "3ms" } })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
