/*
 * Runs the real stub chain over a fake REST client and checks both directions: the requests that
 * would go out, with their verbs, URLs, headers and bodies, and the results made from canned
 * answers. Each test queues its answers, calls through a stub from the factory, then reads the
 * recorded requests back from the fake. The logging test checks captured log lines instead.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/log.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Serves as the whole answer for get and insert, and nested under "job" for cancel.
std::string const kJob =
    R"({"kind": "k", "etag": "e", "id": "p:j", "status": {},
        "jobReference": {"projectId": "p", "jobId": "j"}, "configuration": {}})";

class JobRestStubTest : public ::testing::Test {
 protected:
  // With the default empty set the chain has no logging decorator; passing {"rpc"} adds it.
  std::shared_ptr<TarnwellJobRestStub> Stub(std::set<std::string> logging = {}) {
    return CreateTarnwellJobRestStub(
        Options{}.set<LoggingComponentsOption>(std::move(logging)),
        fake_->Handle());
  }

  // The stub takes ownership of the handle it is given, while the fixture keeps the fake itself to
  // queue answers and inspect requests.
  std::shared_ptr<FakeRestClient> fake_ = std::make_shared<FakeRestClient>();
  // The options given to `Stub` carry no endpoint; the URLs expected below start with this one,
  // which stays current for the whole test.
  internal::OptionsSpan span_{
      Options{}.set<EndpointOption>("http://127.0.0.1:1")};
  rest_internal::RestContext context_;
};

TEST_F(JobRestStubTest, VerbsPathsAndBodies) {
  // Answers are used up in call order: get, list, query results, cancel.
  fake_->Answer(200, kJob)
      .Answer(200, R"({"kind": "x", "etag": "y"})")
      .Answer(200, "{}")
      .Answer(200, R"({"job": )" + kJob + "}");
  auto stub = Stub();
  ASSERT_TRUE(stub->GetJob(context_, {"p", "j", ""}).ok());
  ListJobsRequest list;
  list.project_id = "p";
  ASSERT_TRUE(stub->ListJobs(context_, list).ok());
  GetQueryResultsRequest results;
  results.project_id = "p";
  results.job_id = "j";
  ASSERT_TRUE(stub->GetQueryResults(context_, results).ok());
  ASSERT_TRUE(stub->CancelJob(context_, {"p", "j", "EU"}).ok());

  auto const requests = fake_->requests();
  ASSERT_EQ(requests.size(), 4U);
  std::string const base = "http://127.0.0.1:1/tarnwell/v2/projects/p/";
  // Indexes 0 to 2 are the three reads; index 3 is the cancel, checked separately.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_THAT(requests[i].payload, IsEmpty());
  }
  EXPECT_EQ(requests[0].url, base + "jobs/j");
  EXPECT_EQ(requests[1].url, base + "jobs");
  EXPECT_EQ(requests[2].url, base + "queries/j");
  auto const& cancel = requests[3];
  EXPECT_EQ(cancel.method, "POST");
  // The "EU" passed to cancel does not show up in the recorded URL.
  EXPECT_EQ(cancel.url, base + "jobs/j/cancel");
  // Built by count, because the literal "\0" would convert to an empty string.
  EXPECT_EQ(cancel.payload, std::string(1, '\0'));
  EXPECT_EQ(cancel.headers.count("content-type"), 0U);
  EXPECT_EQ(cancel.headers.count("x-korv-api-client"), 1U);
}

TEST_F(JobRestStubTest, InsertJobBodyFollowsTheOmitList) {
  // Both passes share one fake, so each queues its own answer and looks at the last recorded
  // request.
  for (bool omit : {false, true}) {
    SCOPED_TRACE(omit);
    fake_->Answer(200, kJob);
    InsertJobRequest request;
    request.project_id = "p";
    // The empty third value is the job's location. Without the omit list it is still written, as
    // an empty member, which the check on "jobReference" relies on.
    request.job.job_reference = {"p", "j", ""};
    request.job.configuration.labels = {{"location", "l"}};
    if (omit) request.json_keys_to_omit = {"statistics", "status", "location"};
    auto r = Stub()->InsertJob(context_, request);
    ASSERT_TRUE(r.ok()) << r.status();
    auto sent = fake_->requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_THAT(sent.headers["content-type"], ElementsAre("application/json"));
    auto body = nlohmann::json::parse(sent.payload);
    EXPECT_EQ(body.contains("statistics"), !omit);
    EXPECT_EQ(body.contains("status"), !omit);
    // Shows that the list reaches nested objects too, not just the top level of the body.
    EXPECT_EQ(body["jobReference"].contains("location"), !omit);
    // A label named like a listed member is the caller's and stays.
    EXPECT_EQ(body["configuration"]["labels"]["location"], "l");
  }
}

TEST_F(JobRestStubTest, QueryBody) {
  fake_->Answer(200, R"({"jobComplete": true})");
  PostQueryRequest request;
  request.project_id = "p";
  request.query_request.query = "SELECT 1";
  request.json_keys_to_omit = {"preserveNulls", "timeoutMs"};
  auto r = Stub()->Query(context_, request);
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_TRUE(r->query_results.job_complete);
  auto sent = fake_->requests().back();
  EXPECT_EQ(sent.url, "http://127.0.0.1:1/tarnwell/v2/projects/p/queries");
  EXPECT_THAT(sent.headers["content-type"], ElementsAre("application/json"));
  EXPECT_EQ(sent.headers.count("x-korv-api-client"), 1U);
  auto body = nlohmann::json::parse(sent.payload);
  // Empty labels are left out although the omit list does not name them, whereas the empty
  // parameter and property lists below are sent as `[]`.
  EXPECT_FALSE(body.contains("labels"));
  EXPECT_FALSE(body.contains("preserveNulls"));
  EXPECT_FALSE(body.contains("timeoutMs"));
  EXPECT_EQ(body["queryParameters"], nlohmann::json::array());
  EXPECT_EQ(body["connectionProperties"], nlohmann::json::array());
  EXPECT_EQ(body["query"], "SELECT 1");
  // Compact text.
  EXPECT_EQ(sent.payload.find(": "), std::string::npos);
}

TEST_F(JobRestStubTest, InvalidUtf8IsRefusedBeforeSending) {
  PostQueryRequest query;
  // 0xff cannot occur anywhere in UTF-8; the 0xc3 in the label below starts a two-byte sequence
  // that is never completed. One case covers a plain field, the other a map value.
  query.query_request.query = "SELECT '\xff'";
  InsertJobRequest insert;
  insert.job.configuration.labels = {{"k", "\xc3"}};
  auto stub = Stub();
  for (auto const& status :
       {stub->Query(context_, query).status(),
        stub->InsertJob(context_, insert).status()}) {
    EXPECT_EQ(status.code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(status.message(),
              "Request contains text that is not valid UTF-8");
  }
  // No answer was queued either: both calls have to fail while the body is being built.
  EXPECT_THAT(fake_->requests(), IsEmpty());
}

TEST_F(JobRestStubTest, RpcLoggingWritesRequestAndOutcome) {
  // The second answer makes the repeated query fail, so that both kinds of outcome line are
  // logged.
  fake_->Answer(200, R"({"jobComplete": true})").Answer(503, "");
  testing_util::ScopedLog log;
  auto stub = Stub({"rpc"});
  PostQueryRequest request;
  request.query_request.query = "SELECT 1";
  request.json_keys_to_omit = {"query"};
  ASSERT_TRUE(stub->Query(context_, request).ok());
  EXPECT_FALSE(stub->Query(context_, request).ok());
  auto lines = log.ExtractLines();
  // Two calls with two lines each: 0 and 2 are the requests, 1 and 3 the outcomes.
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_THAT(lines[0], StartsWith("Query() << korvel.cloud.tarnwell.v2.minimal."
                                   "internal.PostQueryRequest {"));
  // The logged request shows the fields the body leaves out.
  EXPECT_THAT(lines[0], ::testing::HasSubstr(R"(query: "SELECT 1")"));
  EXPECT_THAT(lines[1], StartsWith("Query() >> response=korvel.cloud.tarnwell."
                                   "v2.minimal.internal.QueryResponse {"));
  EXPECT_THAT(lines[3], StartsWith("Query() >> status=UNAVAILABLE"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
