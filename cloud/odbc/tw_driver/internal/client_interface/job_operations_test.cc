/*
 * Drives the job operations against a fake REST client that hands out queued answers in order and
 * keeps the requests it was sent. A test queues its answers, makes the call, then checks three
 * things: the result or failure record, the recorded requests, and the captured driver log.
 * Answers must be queued before the call that uses them, and several tests leave a spare answer
 * queued so that one request too many would change the outcome. Pauses and time-outs run on a
 * recording sleeper and its clock. Planted marker strings in the answers show what must stay out
 * of the log.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/job_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include <functional>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "testing/client/fake_steady_clock.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/fake_rest_clients.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::odbc_tw_driver_internal::testing::DriverLogCapture;
using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeJobClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::RestErrorBody;
using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::RecordingSleeper;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ms = std::chrono::milliseconds;

// The one cell is a marker: FailuresAndLogs expects the log to show this answer with a row count
// of 1 and without the cell text.
const char kQueryAnswer[] =
    R"({"kind": "k", "jobComplete": true, "jobReference": {"projectId": "p", "jobId": "j"},
        "rows": [{"f": [{"v": "SECRET_CELL"}]}]})";
// The e-mail address is a marker that the InsertJob and CancelJob logs must not contain.
// CancelJob's answer wraps this same object under "job".
const char kJob[] =
    R"({"kind": "k", "etag": "e", "id": "p:j", "status": {"state": "DONE"},
        "jobReference": {"projectId": "p", "jobId": "j"}, "configuration": {},
        "user_email": "someone@example.com"})";

// True when `key` is a member name anywhere in `json`.
bool HasKeyAnywhere(const nlohmann::json& json, const std::string& key) {
  // Descends through objects and arrays; a scalar or null ends the descent with false. In
  // {"jobReference": {"location": "EU"}} the key "location" is found one level down, where a plain
  // contains() on the outer object would miss it.
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.key() == key || HasKeyAnywhere(it.value(), key)) return true;
    }
  } else if (json.is_array()) {
    for (const auto& e : json) {
      if (HasKeyAnywhere(e, key)) return true;
    }
  }
  return false;
}

// Both steps throw instead of returning something empty: at() when fewer than i + 1 requests were
// recorded, parse() when the payload is not JSON.
nlohmann::json Body(const FakeRestClient& fake, std::size_t i) {
  return nlohmann::json::parse(fake.requests().at(i).payload);
}

TEST(QueryTest, BodyLeavesOutUnsetKeys) {
  // Sets preserve_nulls as well, so the missing "preserveNulls" shows that the key is dropped even
  // when the caller gave it a value.
  tw::QueryRequest full;
  full.query = "SELECT 1";
  full.preserve_nulls = true;
  full.max_results = 10;
  full.maximum_bytes_billed = 100;
  full.timeout = ms(5000);
  full.default_dataset.project_id = "p";
  full.default_dataset.dataset_id = "d";
  tw::QueryRequest zeros;
  zeros.query = "SELECT 1";
  // The dataset id is set and the project id stays empty; one filled part is enough for
  // "defaultDataset" to be sent.
  tw::QueryRequest dataset_only = zeros;
  dataset_only.default_dataset.dataset_id = "d";
  struct Case {
    const char* name;
    tw::QueryRequest request;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case kCases[] = {
      {"full", full,
       {"maxResults", "maximumBytesBilled", "timeoutMs", "defaultDataset"},
       {"preserveNulls"}},
      {"zeros", zeros, {"query"},
       {"preserveNulls", "maxResults", "maximumBytesBilled", "timeoutMs",
        "defaultDataset"}},
      {"dataset only", dataset_only, {"defaultDataset"}, {"preserveNulls"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeRestClient>();
    fake->Answer(200, kQueryAnswer);
    auto client = MakeFakeJobClient(fake);
    ASSERT_TRUE(Query(client, "p", c.request, Options{}).ok());
    const auto body = Body(*fake, 0);
    // Expected keys must be at the top level of the body, while the absent ones below are searched
    // for at all depths.
    for (const auto& key : c.present) EXPECT_TRUE(body.contains(key)) << key;
    for (const auto& key : c.absent) {
      EXPECT_FALSE(HasKeyAnywhere(body, key)) << key;
    }
  }
}

TEST(QueryTest, OneRequestIdAcrossEveryAttempt) {
  // A 403 with this message is retried, although its status is the same PERMISSION_DENIED as the
  // "Access Denied" answer that FailuresAndLogs expects to fail after one request.
  const std::string limited = RestErrorBody(
      403, "Exceeded rate limits: too many queries", "PERMISSION_DENIED");
  const RE2 kIdPattern("odbc_[0-9a-f]{32}");
  struct Case {
    const char* name;
    std::function<void(FakeRestClient&)> script;
    std::size_t requests;
  };
  const Case kCases[] = {
      {"two rate limits",
       [&](FakeRestClient& f) {
         f.Answer(403, limited).Answer(403, limited).Answer(200, kQueryAnswer);
       },
       3},
      {"transport deadline",
       [](FakeRestClient& f) {
         // Fail() queues a transport failure in place of an HTTP answer. The failed attempt is
         // still recorded as a request, hence the expected count of 2.
         f.Fail(Status(StatusCode::kDeadlineExceeded, "timed out"))
             .Answer(200, kQueryAnswer);
       },
       2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeRestClient>();
    c.script(*fake);
    auto client = MakeFakeJobClient(fake);
    tw::QueryRequest request;
    request.query = "SELECT 1";
    const auto result = Query(client, "p", request,
                              Options{}.set<MaxRetriesOption>(6),
                              RecordingSleeper());
    ASSERT_TRUE(result.ok()) << result.record()->message;
    // Must stop the test on a mismatch, because the Body() calls below index requests up to
    // c.requests - 1.
    ASSERT_EQ(fake->requests().size(), c.requests);
    // A missing "requestId" reads as an empty string, which the pattern rejects, so the
    // comparisons below cannot pass by matching empty against empty.
    const auto id = Body(*fake, 0).value("requestId", "");
    EXPECT_TRUE(RE2::FullMatch(id, kIdPattern)) << id;
    for (std::size_t i = 1; i < c.requests; ++i) {
      EXPECT_EQ(Body(*fake, i).value("requestId", ""), id);
    }
  }
}

// The first two calls share one request object. It is passed by const reference, so the generated
// id is not written back into it and the second call has to make its own. The third call goes
// through the PostQueryRequest overload and must send the caller's id unchanged.
TEST(QueryTest, FreshIdsPerQueryAndCallersIdKept) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, kQueryAnswer).Answer(200, kQueryAnswer).Answer(200, kQueryAnswer);
  auto client = MakeFakeJobClient(fake);
  tw::QueryRequest request;
  request.query = "SELECT 1";
  ASSERT_TRUE(Query(client, "p", request, Options{}).ok());
  ASSERT_TRUE(Query(client, "p", request, Options{}).ok());
  request.request_id = "mine";
  tw::PostQueryRequest post;
  post.project_id = "p";
  post.query_request = request;
  ASSERT_TRUE(Query(client, post, Options{}).ok());
  EXPECT_NE(Body(*fake, 0).value("requestId", ""),
            Body(*fake, 1).value("requestId", ""));
  EXPECT_EQ(Body(*fake, 2).value("requestId", ""), "mine");
}

TEST(QueryTest, FailuresAndLogs) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(403, RestErrorBody(403, "Access Denied", "PERMISSION_DENIED"));
  // Meant for the second query. If the 403 were retried, the first query would use up this answer
  // and succeed, and the check that it was denied would fail.
  fake->Answer(200, kQueryAnswer);
  auto client = MakeFakeJobClient(fake);
  DriverLogCapture log;
  tw::QueryRequest request;
  request.query = "SELECT 1";
  const auto denied = Query(client, "p", request,
                            Options{}.set<MaxRetriesOption>(6),
                            RecordingSleeper());
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.record()->sql_state, "42000");
  EXPECT_EQ(denied.record()->native_error, 403);
  EXPECT_EQ(fake->requests().size(), 1u);
  // ElementsAre asks for exactly these two warnings in this order, so another warning on this
  // path, such as one for a retry, breaks the test.
  EXPECT_THAT(log.Texts(twlog::LogSeverity::kWarning),
              ElementsAre(HasSubstr("Query failed permanently: "),
                          HasSubstr("Query:: Request failed: PERMISSION_DENIED")));
  ASSERT_TRUE(Query(client, "p", request, Options{}).ok());
  const auto text = log.AllText();
  // The line break and four spaces pin the indented form of the logged JSON; the next check pins
  // that "rows" holds a count in place of the row data.
  EXPECT_THAT(text, HasSubstr("Query:: Response body: {\n    "));
  EXPECT_THAT(text, HasSubstr("\"rows\": 1"));
  EXPECT_THAT(text, Not(HasSubstr("SECRET_CELL")));
}

TEST(InsertJobTest, BodyCases) {
  tw::Job no_location;
  no_location.job_reference.project_id = "p";
  no_location.job_reference.job_id = "j";
  no_location.configuration.query.query = "SELECT 1";
  // A user label that shares its name with a key InsertJob removes. It has to survive, so keys
  // must be removed by their place in the body and not by name wherever they occur.
  no_location.configuration.labels["status"] = "kept";
  // Filled in so that the missing "status" in the body shows removal of a set value, not just
  // omission of an empty one.
  no_location.status.state = "DONE";
  tw::Job no_reference;
  no_reference.configuration.query.query = "SELECT 1";
  tw::Job with_location = no_location;
  with_location.job_reference.location = "EU";
  struct Case {
    const char* name;
    tw::Job job;
    bool reference;
    bool location;
  };
  const Case kCases[] = {
      {"no location", no_location, true, false},
      {"no reference", no_reference, false, false},
      {"with location", with_location, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeRestClient>();
    fake->Answer(200, kJob);
    auto client = MakeFakeJobClient(fake);
    DriverLogCapture log;
    const auto job = InsertJob(client, "p", c.job, Options{});
    ASSERT_TRUE(job.ok()) << job.record()->message;
    const auto body = Body(*fake, 0);
    EXPECT_EQ(body.contains("jobReference"), c.reference);
    // Searches the whole body, since the location sits inside "jobReference". The "no location"
    // case therefore sends a reference without that member.
    EXPECT_EQ(HasKeyAnywhere(body, "location"), c.location);
    for (const char* key : {"statistics", "status", "timePartitioning",
                            "rangePartitioning", "clustering",
                            "systemVariables"}) {
      EXPECT_FALSE(body.contains(key)) << key;
      // The body is const, and operator[] on a const JSON object requires the key to exist. Each
      // case sets a query text, so a new case needs one too.
      EXPECT_FALSE(body["configuration"]["query"].contains(key)) << key;
    }
    // The label was set on no_location and copied to with_location; no_reference has none, and
    // looking it up there would break the const operator[] precondition.
    if (c.reference) {
      EXPECT_EQ(body["configuration"]["labels"]["status"], "kept");
    }
    EXPECT_THAT(log.AllText(), HasSubstr("InsertJob: Response body: {"));
    EXPECT_THAT(log.AllText(), Not(HasSubstr("someone@example.com")));
  }
}

TEST(CancelJobTest, SendsTheJobAndLogs) {
  auto fake = std::make_shared<FakeRestClient>();
  // The std::string at the front is needed because two character arrays cannot be joined with +.
  // The expected id "p:j" comes from the inner job, so CancelJob has to unwrap the "job" member.
  fake->Answer(200, std::string(R"({"kind": "k", "job": )") + kJob + "}");
  auto client = MakeFakeJobClient(fake);
  DriverLogCapture log;
  const auto job = CancelJob(client, "p", "j", "EU", Options{});
  ASSERT_TRUE(job.ok()) << job.record()->message;
  EXPECT_EQ(job->id, "p:j");
  ASSERT_EQ(fake->requests().size(), 1u);
  EXPECT_EQ(fake->requests()[0].method, "POST");
  EXPECT_THAT(fake->requests()[0].url, HasSubstr("/projects/p/jobs/j/cancel"));
  EXPECT_THAT(log.AllText(), HasSubstr("CancelJob:: Response body: {"));
  EXPECT_THAT(log.AllText(), Not(HasSubstr("someone@example.com")));
}

std::string JobsPage(std::vector<std::string> ids, std::string token) {
  nlohmann::json page = {{"kind", "k"}, {"etag", "e"}};
  // Created even when there are no ids, so an empty page carries "jobs": [] and not a missing
  // member.
  page["jobs"] = nlohmann::json::array();
  for (const auto& id : ids) {
    page["jobs"].push_back({{"kind", "k"},
                            {"id", id},
                            {"state", "DONE"},
                            {"principal_subject", "principal://someone"},
                            {"jobReference", {{"projectId", "p"}, {"jobId", id}}}});
  }
  // An empty token leaves the member out, which marks the last page.
  if (!token.empty()) page["nextPageToken"] = token;
  return page.dump();
}

TEST(ListAllJobsTest, ArgumentChecks) {
  struct Case {
    std::string project;
    std::string parent;
    std::string message;
  };
  // The case with both arguments empty fixes the order of the checks: the project id is reported
  // first.
  const Case kCases[] = {
      {"", "", "project_id cannot be empty"},
      {"", "j", "project_id cannot be empty"},
      {"p", "", "parent_job_id cannot be empty"},
  };
  for (const auto& c : kCases) {
    auto fake = std::make_shared<FakeRestClient>();
    auto client = MakeFakeJobClient(fake);
    DriverLogCapture log;
    const auto jobs = ListAllJobs(client, c.project, c.parent, Options{});
    ASSERT_FALSE(jobs.ok());
    EXPECT_EQ(jobs.record()->sql_state, "42000");
    EXPECT_EQ(jobs.record()->native_error, 400);
    // The record carries the "[Tarnwell] " prefix, while the log line below has the function name
    // in its place.
    EXPECT_EQ(jobs.record()->message, "[Tarnwell] " + c.message);
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kError),
                ElementsAre("ListAllJobs:: " + c.message));
    // The record shows a native error of 400, yet nothing was sent: the arguments are rejected
    // before any request.
    EXPECT_THAT(fake->requests(), IsEmpty());
  }
}

TEST(ListAllJobsTest, PagesAndFailures) {
  {
    auto fake = std::make_shared<FakeRestClient>();
    // The last page has no jobs and is fetched all the same, because t2 pointed to it. Paging
    // follows the token, not the number of jobs: [a, b] and t1, [c] and t2, [] and the end.
    fake->Answer(200, JobsPage({"a", "b"}, "t1"))
        .Answer(200, JobsPage({"c"}, "t2"))
        .Answer(200, JobsPage({}, ""));
    auto client = MakeFakeJobClient(fake);
    DriverLogCapture log;
    const auto jobs = ListAllJobs(client, "p", "parent", Options{});
    ASSERT_TRUE(jobs.ok()) << jobs.record()->message;
    std::vector<std::string> ids;
    for (const auto& j : *jobs) ids.push_back(j.id);
    EXPECT_THAT(ids, ElementsAre("a", "b", "c"));
    const auto query = fake->requests()[0].query;
    EXPECT_THAT(query, ::testing::Contains(::testing::Pair("parentJobId", "parent")));
    EXPECT_THAT(query, ::testing::Contains(::testing::Pair("maxResults", "1000")));
    EXPECT_THAT(query, ::testing::Contains(::testing::Pair("projection", "FULL")));
    EXPECT_THAT(log.AllText(), Not(HasSubstr("principal://someone")));
  }
  {
    auto fake = std::make_shared<FakeRestClient>();
    // The second page fails after the first delivered job "a". The whole call fails and the job
    // already collected is not returned.
    fake->Answer(200, JobsPage({"a"}, "t1"))
        .Answer(404, RestErrorBody(404, "Not found: Job p:parent", "NOT_FOUND"));
    auto client = MakeFakeJobClient(fake);
    const auto jobs = ListAllJobs(client, "p", "parent", Options{});
    ASSERT_FALSE(jobs.ok());
    EXPECT_EQ(jobs.record()->native_error, 404);
  }
  {
    auto fake = std::make_shared<FakeRestClient>();
    // A script without child jobs is a success with an empty list, not a failure.
    fake->Answer(200, JobsPage({}, ""));
    auto client = MakeFakeJobClient(fake);
    const auto jobs = ListAllJobs(client, "p", "parent", Options{});
    ASSERT_TRUE(jobs.ok());
    EXPECT_THAT(*jobs, IsEmpty());
  }
}

// A results page: complete or running, its rows' single cells, its token.
std::string ResultsPage(bool complete, std::vector<std::string> cells,
                        std::string token, std::string total = "0") {
  // "totalRows" is sent as a string and does not follow the number of cells; a test that checks
  // the total passes its own.
  nlohmann::json page = {{"kind", "k"},
                         {"etag", "e"},
                         {"jobComplete", complete},
                         {"totalRows", total},
                         {"jobReference", {{"projectId", "p"}, {"jobId", "j"}}}};
  if (!cells.empty()) {
    page["rows"] = nlohmann::json::array();
    // The extra pair of braces makes the value of "f" an array with one object in it: cell "a"
    // becomes {"f": [{"v": "a"}]}.
    for (const auto& c : cells) page["rows"].push_back({{"f", {{{"v", c}}}}});
  }
  if (!token.empty()) page["pageToken"] = token;
  return page.dump();
}

// Fixture for the results tests: queue answers on `fake`, call Run, then read `sleeper` for the
// pauses made. Sleeper and clock belong together, so the recorded sleeps are what moves a call
// towards its time-out.
struct Paging {
  std::shared_ptr<FakeRestClient> fake = std::make_shared<FakeRestClient>();
  RecordingSleeper sleeper;
  odbc_internal::StatusRecordOr<tw::GetQueryResults> Run(
      std::int64_t timeout_ms, std::function<bool()> cancelled = {}) {
    auto client = MakeFakeJobClient(fake);
    return GetAllQueryResults(client, "p", "j", "EU", timeout_ms, Options{},
                              sleeper, sleeper.clock(), std::move(cancelled));
  }
  std::vector<std::string> Cells(const tw::GetQueryResults& r) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i != r.rows.size(); ++i) {
      // Copies the first column's bytes into strings of their own, so the list does not depend on
      // the result staying alive.
      cells.emplace_back(r.rows.cell(i, 0).bytes);
    }
    return cells;
  }
};

TEST(GetAllQueryResultsTest, OneCompletePage) {
  Paging p;
  p.fake->Answer(200, ResultsPage(true, {"a"}, ""));
  const auto result = p.Run(0);
  ASSERT_TRUE(result.ok()) << result.record()->message;
  EXPECT_THAT(p.Cells(*result), ElementsAre("a"));
  EXPECT_EQ(result->page_token, "");
  // The 200 ms pause comes before the first call too, even when that call already finds the job
  // complete.
  EXPECT_THAT(p.sleeper.sleeps(), ElementsAre(ms(200)));
  ASSERT_EQ(p.fake->requests().size(), 1u);
  EXPECT_THAT(p.fake->requests()[0].query,
              ::testing::Contains(::testing::Pair("location", "EU")));
}

TEST(GetAllQueryResultsTest, PollsWhileRunningWithinBackoffWindows) {
  Paging p;
  for (int i = 0; i < 3; ++i) p.fake->Answer(200, ResultsPage(false, {}, ""));
  p.fake->Answer(200, ResultsPage(true, {"x"}, ""));
  const auto result = p.Run(0);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(p.fake->requests().size(), 4u);
  const auto sleeps = p.sleeper.sleeps();
  // Three running answers cost a pause and a backoff each, and the final call costs one more
  // pause: 3 * 2 + 1 = 7. Even positions hold pauses, odd ones backoffs.
  ASSERT_EQ(sleeps.size(), 7u);
  // Backoffs vary, so each is checked against a window whose lower end is included and upper end
  // is not. Both ends double per poll; for i = 1, sleeps[3] must be at least 20 ms and below 40
  // ms.
  const std::pair<int, int> kWindows[] = {{10, 20}, {20, 40}, {40, 80}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sleeps[2 * i], ms(200));
    EXPECT_GE(sleeps[2 * i + 1].count(), kWindows[i].first);
    EXPECT_LT(sleeps[2 * i + 1].count(), kWindows[i].second);
  }
  EXPECT_EQ(sleeps[6], ms(200));
}

TEST(GetAllQueryResultsTest, MergeAndReplace) {
  {
    Paging p;
    // The second page claims 999 rows so that the check below can tell whose total survived: rows
    // are appended, but the total stays at the first page's 3.
    p.fake->Answer(200, ResultsPage(true, {"a", "b"}, "t1", "3"))
        .Answer(200, ResultsPage(true, {"c"}, "", "999"));
    const auto result = p.Run(0);
    ASSERT_TRUE(result.ok());
    EXPECT_THAT(p.Cells(*result), ElementsAre("a", "b", "c"));
    EXPECT_EQ(result->total_rows, 3u);  // the first page's fields stay
    EXPECT_EQ(result->page_token, "");
    EXPECT_THAT(p.fake->requests()[1].query,
                ::testing::Contains(::testing::Pair("pageToken", "t1")));
  }
  {
    Paging p;
    // The first page has a token but no rows. In that case the next page replaces the answer as a
    // whole, so the total becomes 1 and not 0.
    p.fake->Answer(200, ResultsPage(true, {}, "t1", "0"))
        .Answer(200, ResultsPage(true, {"c"}, "", "1"));
    const auto result = p.Run(0);
    ASSERT_TRUE(result.ok());
    EXPECT_THAT(p.Cells(*result), ElementsAre("c"));
    EXPECT_EQ(result->total_rows, 1u);  // replaced whole
  }
}

TEST(GetAllQueryResultsTest, TimeOuts) {
  {
    // No time-out: a long-running job is waited for.
    Paging p;
    for (int i = 0; i < 40; ++i) p.fake->Answer(200, ResultsPage(false, {}, ""));
    p.fake->Answer(200, ResultsPage(true, {"done"}, ""));
    const auto result = p.Run(0);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(p.fake->requests().size(), 41u);
  }
  {
    Paging p;
    for (int i = 0; i < 40; ++i) p.fake->Answer(200, ResultsPage(false, {}, ""));
    DriverLogCapture log;
    const auto result = p.Run(1000);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HYT00");
    // This message has no "[Tarnwell] " prefix, and the native error is 0: the driver's own clock
    // ended the call, not an answer from the service.
    EXPECT_EQ(result.record()->message,
              "The query timeout period of 1000ms has expired");
    EXPECT_EQ(result.record()->native_error, 0);
    // Every poll costs at least 210 ms: the fifth call passes one second.
    EXPECT_LE(p.fake->requests().size(), 5u);
    // Three polls take less than 600 + 20 + 40 + 80 = 740 ms, and a further pause still leaves
    // that under 1000, so a fourth call must go out. Five pauses alone reach 1000 ms, and the
    // backoffs on top rule out a sixth call.
    EXPECT_GE(p.fake->requests().size(), 4u);
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kError),
                ElementsAre("GetAllQueryResults:: The query timeout period of "
                            "1000ms has expired"));
  }
}

TEST(GetAllQueryResultsTest, FailingPageRepeatedTokenAndCancel) {
  {
    Paging p;
    // Row "a" has already arrived when the second page fails; the call returns the failure and not
    // the partial rows.
    p.fake->Answer(200, ResultsPage(true, {"a"}, "t1"))
        .Answer(404, RestErrorBody(404, "Not found: Job p:j", "NOT_FOUND"));
    const auto result = p.Run(0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->native_error, 404);
  }
  {
    Paging p;
    // The second request follows t1 and its answer names t1 again, which ends the call there. The
    // third answer stays queued, so going on would show up as a third request.
    p.fake->Answer(200, ResultsPage(true, {"a"}, "t1"))
        .Answer(200, ResultsPage(true, {"b"}, "t1"))
        .Answer(200, ResultsPage(true, {"c"}, "t1"));
    const auto result = p.Run(0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HY000");
    EXPECT_EQ(result.record()->native_error, 501);
    EXPECT_EQ(result.record()->message,
              "[Tarnwell] Repeated page token in GetAllQueryResults");
    EXPECT_EQ(p.fake->requests().size(), 2u);
  }
  {
    Paging p;
    p.fake->Answer(200, ResultsPage(false, {}, ""));
    int polls = 0;
    // Asked once before each results call: the first time polls becomes 1 and the call goes ahead,
    // the second time it becomes 2 and the call ends with HY008 after one request.
    const auto result = p.Run(0, [&] { return ++polls > 1; });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, "HY008");
    EXPECT_EQ(p.fake->requests().size(), 1u);
  }
}

TEST(GetAllQueryResultsTest, LogsShowRowCountsNotCells) {
  Paging p;
  p.fake->Answer(200, ResultsPage(true, {"SECRET_CELL"}, ""));
  DriverLogCapture log;
  ASSERT_TRUE(p.Run(0).ok());
  const auto text = log.AllText();
  EXPECT_THAT(text, HasSubstr("GetAllQueryResults::QueryResults:: Response body: "));
  // This log writes the count without quotes around the name, unlike the JSON form checked for
  // Query.
  EXPECT_THAT(text, HasSubstr("rows: 1"));
  EXPECT_THAT(text, HasSubstr("GetAllQueryResults:: Request body: "));
  EXPECT_THAT(text, Not(HasSubstr("SECRET_CELL")));
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
