/*
 * Exercises the job connection through the public client, mostly with the real stub chain over a
 * fake REST client that plays back queued answers and records the requests. The number of recorded
 * requests shows whether a call was retried, and their queries and headers show what was sent.
 * Operations() lets the retry and limit tests run the same checks over the whole set of calls. The
 * last tests cover paging, options for a single call, the defaults and the unimplemented base
 * connection.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "cloud/common_options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_test_harness.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/mock_tarnwell_rest_stubs.h"
#include "testing/client/scoped_client_environment.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestAnswer;
using ::korvel::cloud::testing_util::FakeRestClient;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::StartsWith;
using ms = std::chrono::milliseconds;

// Has the six keys the job reader requires and little else. It serves as the answer for get and
// insert, and nested under "job" for cancel.
std::string const kJob =
    R"({"kind": "k", "etag": "e", "id": "p:j", "status": {},
        "jobReference": {"projectId": "p", "jobId": "j"}, "configuration": {}})";

// Has the four keys the list reader requires of an entry; the id is inserted without escaping.
std::string Entry(std::string const& id) {
  return R"({"kind": "k", "state": "DONE", "id": ")" + id +
         R"(", "jobReference": {"projectId": "p", "jobId": ")" + id + R"("}})";
}

// An empty token leaves "nextPageToken" out, which marks the last page. Page({}, "u") is thus a
// page without entries that still has a successor.
std::string Page(std::vector<std::string> const& ids, std::string token) {
  std::string body = R"({"kind": "k", "etag": "e", "jobs": [)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    body += (i == 0 ? "" : ",") + Entry(ids[i]);
  }
  body += "]";
  if (!token.empty()) body += R"(, "nextPageToken": ")" + token + "\"";
  return body + "}";
}

// The argument is the total time the retry policy allows, not a delay between attempts. ms(0) is
// therefore used up before the first attempt.
Options TestOptions(ms retry) {
  return testing_helpers::FastRetryOptions<
      TarnwellJobRetryPolicyOption, TarnwellJobLimitedTimeRetryPolicy,
      TarnwellJobBackoffPolicyOption>(retry);
}

// Hands the harness the same defaults function and stub factory that the option tests below call
// by hand, so only the HTTP layer is faked.
TarnwellJobClient MakeClient(std::shared_ptr<FakeRestClient> const& fake,
                             Options options) {
  return testing_helpers::ClientOverFake<TarnwellJobClient, TarnwellJobRestConnectionImpl>(
      fake, std::move(options), TarnwellJobDefaultOptions, CreateTarnwellJobRestStub);
}

// One operation of the client, its accepted answer and its name in the
// retry metadata.
struct Operation {
  std::string name;
  std::string ok_body;
  // Reduces the result to a Status so that calls with different return types fit one table.
  std::function<Status(TarnwellJobClient&)> call;
};

// The request id is the part that matters: with "" the default policy refuses to repeat the query,
// with "r1" it allows it.
PostQueryRequest Query(std::string request_id) {
  PostQueryRequest request;
  request.project_id = "p";
  request.query_request.query = "SELECT 1";
  request.query_request.request_id = std::move(request_id);
  return request;
}

// The order is significant: RetryTable matches its idempotent flags to these entries by position,
// so a new entry needs a flag at the same index. Query is listed twice, without and with a request
// id, because the two are retried differently.
std::vector<Operation> Operations() {
  return {
      {"GetJob", kJob,
       [](TarnwellJobClient& c) {
         return c.GetJob({"p", "j", ""}).status();
       }},
      {"InsertJob", kJob,
       [](TarnwellJobClient& c) {
         InsertJobRequest r;
         r.project_id = "p";
         return c.InsertJob(r).status();
       }},
      {"CancelJob", R"({"job": )" + kJob + "}",
       [](TarnwellJobClient& c) {
         return c.CancelJob({"p", "j", ""}).status();
       }},
      {"Query", "{}",
       [](TarnwellJobClient& c) { return c.Query(Query("")).status(); }},
      {"Query", "{}",
       [](TarnwellJobClient& c) { return c.Query(Query("r1")).status(); }},
      {"QueryResults", "{}",
       [](TarnwellJobClient& c) {
         GetQueryResultsRequest r;
         r.project_id = "p";
         r.job_id = "j";
         return c.QueryResults(r).status();
       }},
      {"ListJobs", Page({"a"}, ""),
       [](TarnwellJobClient& c) {
         ListJobsRequest r;
         r.project_id = "p";
         Status last;
         // The listing has to be iterated for its outcome to be seen, as errors arrive as
         // elements. The accepted answer has one entry and a failing first page gives one error,
         // so the last status is the result.
         for (auto& e : c.ListJobs(r)) last = e.status();
         return last;
       }},
  };
}

class JobRestConnectionImplTest : public ::testing::Test {
 protected:
  // Names the two endpoint variables without a value, so that settings of the machine running the
  // tests do not reach the client.
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_AUTHORITY", std::nullopt}}};
};

// Operation x failure of the first attempt x request id -> attempts. The
// second answer always succeeds.
TEST_F(JobRestConnectionImplTest, RetryTable) {
  auto http = [](int code) { return FakeRestAnswer{code, {}, "", Status()}; };
  // Imitates a request that got no HTTP response at all, so the status code reaches the loop
  // directly and is not derived from an HTTP code.
  auto transport = [](StatusCode code) {
    FakeRestAnswer a;
    a.transport_error = Status(code, "transport says no");
    return a;
  };
  // The code is what the caller should finally see when there is no retry; transient says whether
  // the failure itself permits another attempt.
  struct Failure {
    std::string name;
    FakeRestAnswer answer;
    StatusCode code;
    bool transient;
  };
  std::vector<Failure> const failures = {
      {"503", http(503), StatusCode::kUnavailable, true},
      {"429", http(429), StatusCode::kUnavailable, true},
      {"deadline", transport(StatusCode::kDeadlineExceeded),
       StatusCode::kDeadlineExceeded, true},
      {"exhausted", transport(StatusCode::kResourceExhausted),
       StatusCode::kResourceExhausted, true},
      {"404", http(404), StatusCode::kNotFound, false},
      {"400", http(400), StatusCode::kInvalidArgument, false},
      {"403", http(403), StatusCode::kPermissionDenied, false},
  };
  // Per operation (in `Operations()` order): may it be sent again?
  std::vector<bool> const idempotent = {true,  false, false, false,
                                        true,  true,  true};
  auto const operations = Operations();
  for (std::size_t i = 0; i < operations.size(); ++i) {
    auto const& op = operations[i];
    for (auto const& f : failures) {
      SCOPED_TRACE(op.name + " #" + std::to_string(i) + " " + f.name);
      // A fresh fake for each combination, so the request count starts from zero.
      auto fake = std::make_shared<FakeRestClient>();
      fake->Answer(f.answer).Answer(200, op.ok_body);
      auto client = MakeClient(fake, TestOptions(ms(200)));
      auto status = op.call(client);
      // Both conditions are needed. GetJob with a 503 gives two requests, GetJob with a 404 gives
      // one, and InsertJob with a 503 also gives one; in the last two the queued 200 is left
      // unused.
      auto const retried = idempotent[i] && f.transient;
      EXPECT_EQ(fake->requests().size(), retried ? 2U : 1U);
      if (retried) {
        EXPECT_TRUE(status.ok()) << status;
        continue;
      }
      // The loop rewrites the message and adds metadata, but must keep the code of the failure.
      EXPECT_EQ(status.code(), f.code) << status;
      auto const& metadata = status.error_info().metadata();
      EXPECT_THAT(metadata, Contains(Pair("kvtool-cpp.retry.function", op.name)));
      // Idempotency takes precedence in the explanation: an InsertJob that fails with a 404 is
      // reported as non-idempotent, although the error is permanent too.
      if (idempotent[i]) {
        EXPECT_THAT(status.message(),
                    StartsWith("Permanent error, with a last message of "));
        EXPECT_THAT(metadata,
                    Contains(Pair("kvtool-cpp.retry.reason", "permanent-error")));
      } else {
        EXPECT_THAT(status.message(),
                    StartsWith("Error in non-idempotent operation: "));
        EXPECT_THAT(metadata,
                    Contains(Pair("kvtool-cpp.retry.reason", "non-idempotent")));
      }
    }
  }
}

TEST_F(JobRestConnectionImplTest, PolicyLimits) {
  for (auto const& op : Operations()) {
    SCOPED_TRACE(op.name);
    // A 0 ms policy sends nothing.
    auto fake = std::make_shared<FakeRestClient>();
    // This answer would succeed if it were used, so an attempt made despite the 0 ms limit would
    // show up as an OK status.
    fake->Answer(200, op.ok_body);
    auto client = MakeClient(fake, TestOptions(ms(0)));
    auto status = op.call(client);
    EXPECT_EQ(status.code(), StatusCode::kDeadlineExceeded);
    EXPECT_EQ(status.message(),
              "Retry policy exhausted before first request attempt");
    EXPECT_THAT(fake->requests(), IsEmpty());
  }
  // Throttled every time: a 200 ms policy gives up with the last message.
  auto fake = std::make_shared<FakeRestClient>();
  // Far more answers than the call should need, so that the time limit and not an empty queue ends
  // the loop. How many are used depends on timing, hence the check for at least two requests.
  for (int i = 0; i != 400; ++i) fake->Answer(429, "");
  auto client = MakeClient(fake, TestOptions(ms(200)));
  auto status = client.GetJob({"p", "j", ""}).status();
  EXPECT_EQ(status.code(), StatusCode::kUnavailable);
  EXPECT_THAT(status.message(),
              StartsWith("Retry policy exhausted, with a last message of "));
  EXPECT_GE(fake->requests().size(), 2U);
}

TEST_F(JobRestConnectionImplTest, ServiceMessageSurvivesTheLoop) {
  auto fake = std::make_shared<FakeRestClient>();
  // The body's message must reach the caller behind the loop's prefix. The reason
  // "rateLimitExceeded" does not change the code: a 403 stays kPermissionDenied. The query has no
  // request id, which explains the non-idempotent prefix.
  fake->Answer(403,
               R"({"error": {"code": 403, "message": "Exceeded rate limits: too many",
                   "errors": [{"reason": "rateLimitExceeded"}]}})");
  auto client = MakeClient(fake, TestOptions(ms(200)));
  auto status = client.Query(Query("")).status();
  EXPECT_EQ(status.code(), StatusCode::kPermissionDenied);
  EXPECT_EQ(status.message(),
            "Error in non-idempotent operation: Exceeded rate limits: too many");
}

TEST_F(JobRestConnectionImplTest, ListingWalksPagesAndIgnoresTheCallersToken) {
  auto fake = std::make_shared<FakeRestClient>();
  // The middle page is empty but carries the token "u", so the listing must go on to reach "d". An
  // empty page is not the end; a missing token is.
  fake->Answer(200, Page({"a", "b", "c"}, "t"))
      .Answer(200, Page({}, "u"))
      .Answer(200, Page({"d"}, ""));
  auto client = MakeClient(fake, TestOptions(ms(200)));
  ListJobsRequest request;
  request.project_id = "p";
  request.max_results = 1000;
  request.page_token = "ignored";
  request.parent_job_id = "script";
  std::vector<std::string> ids;
  for (auto& e : client.ListJobs(request)) {
    ASSERT_TRUE(e.ok()) << e.status();
    ids.push_back(e->id);
  }
  EXPECT_THAT(ids, ElementsAre("a", "b", "c", "d"));
  auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 3U);
  using Params = std::vector<std::pair<std::string, std::string>>;
  // The caller's token is absent from the first request, so a listing starts at the first page
  // whatever the request holds.
  EXPECT_EQ(requests[0].query,
            (Params{{"maxResults", "1000"}, {"parentJobId", "script"}}));
  // The token of the previous answer is added while the other fields are repeated. It sits between
  // the two because the request builder writes parameters in a fixed order.
  EXPECT_EQ(requests[1].query, (Params{{"maxResults", "1000"},
                                       {"pageToken", "t"},
                                       {"parentJobId", "script"}}));
  EXPECT_EQ(requests[2].query, (Params{{"maxResults", "1000"},
                                       {"pageToken", "u"},
                                       {"parentJobId", "script"}}));
}

TEST_F(JobRestConnectionImplTest, ListingEndsOnErrorsAndRepeatedTokens) {
  struct Case {
    std::string name;
    std::vector<std::string> pages;  // "" for a 404 answer
    // Expected elements in order: an id for an entry, the code's name for an error, and for an
    // internal error the message as well.
    std::vector<std::string> seen;
  } const cases[] = {
      {"later page fails", {Page({"a"}, "t"), ""}, {"a", "NOT_FOUND"}},
      {"repeated token",
       {Page({"a"}, "t"), Page({"b"}, "t")},
       {"a", "b", "INTERNAL Repeated page token in ListJobs"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeRestClient>();
    for (auto const& p : c.pages) {
      // The empty string stands for a failed page here; it is not sent as an empty 200 answer.
      if (p.empty()) {
        fake->Answer(404, "");
      } else {
        fake->Answer(200, p);
      }
    }
    auto client = MakeClient(fake, TestOptions(ms(200)));
    ListJobsRequest request;
    request.project_id = "p";
    std::vector<std::string> seen;
    for (auto& e : client.ListJobs(request)) {
      if (e) {
        seen.push_back(e->id);
      } else if (e.status().code() == StatusCode::kInternal) {
        seen.push_back("INTERNAL " + e.status().message());
      } else {
        seen.push_back(StatusCodeToString(e.status().code()));
      }
    }
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(JobRestConnectionImplTest, QueryResultsIsOnePagePerCall) {
  // The mock replaces the whole stub, so this shows what the connection alone does. WillOnce
  // permits one call: following the returned token "t2" would make a second call and fail the
  // test.
  auto mock = std::make_shared<testing_util::MockTarnwellJobRestStub>();
  EXPECT_CALL(*mock, GetQueryResults)
      .WillOnce([](rest_internal::RestContext& context,
                   GetQueryResultsRequest const& r) {
        // The connection passes on a context without headers.
        EXPECT_TRUE(context.headers().empty());
        EXPECT_EQ(r.page_token, "t1");
        GetQueryResultsResponse response;
        response.get_query_results.page_token = "t2";
        response.get_query_results.job_complete = true;
        return response;
      });
  // The harness is bypassed here, so the defaults have to be filled in by hand before the
  // connection is built.
  auto options = TarnwellJobDefaultOptions(TestOptions(ms(200)));
  TarnwellJobClient client(
      std::make_shared<TarnwellJobRestConnectionImpl>(mock, options));
  GetQueryResultsRequest request;
  request.page_token = "t1";
  auto page = client.QueryResults(request);
  ASSERT_TRUE(page.ok()) << page.status();
  EXPECT_EQ(page->page_token, "t2");
}

TEST_F(JobRestConnectionImplTest, CallOptionsWinForOneCall) {
  auto fake = std::make_shared<FakeRestClient>();
  // One identical answer for each of the three calls, so the requests can differ only through the
  // options.
  fake->Answer(200, kJob).Answer(200, kJob).Answer(200, kJob);
  auto options = TarnwellJobDefaultOptions(TestOptions(ms(200)));
  // The full stub chain is needed because the assertion is about a header on the request that
  // reaches the fake.
  auto stub = CreateTarnwellJobRestStub(options, fake->Handle());
  TarnwellJobClient client(
      std::make_shared<TarnwellJobRestConnectionImpl>(stub, options),
      Options{}.set<UserProjectOption>("client"));
  ASSERT_TRUE(client.GetJob({"p", "j", ""}).ok());
  ASSERT_TRUE(client
                  .GetJob({"p", "j", ""},
                          Options{}.set<UserProjectOption>("call"))
                  .ok());
  // Repeats the first call without options: it must send "client" again, which shows that the
  // override ended with the second call.
  ASSERT_TRUE(client.GetJob({"p", "j", ""}).ok());
  std::vector<std::string> projects;
  for (auto const& r : fake->requests()) {
    // at() throws if the header is missing, so a request without it fails the test.
    projects.push_back(r.headers.at("x-korv-user-project").at(0));
  }
  EXPECT_THAT(projects, ElementsAre("client", "call", "client"));
}

TEST_F(JobRestConnectionImplTest, DefaultsAndIdempotency) {
  auto options = TarnwellJobDefaultOptions(Options{});
  EXPECT_TRUE(options.get<TarnwellJobRetryPolicyOption>());
  EXPECT_TRUE(options.get<TarnwellJobBackoffPolicyOption>());
  EXPECT_GE(options.get<TarnwellJobConnectionPoolSizeOption>(), 4U);
  auto policy = MakeDefaultTarnwellJobIdempotencyPolicy();
  EXPECT_EQ(policy->Query(Query("")), Idempotency::kNonIdempotent);
  EXPECT_EQ(policy->Query(Query("r")), Idempotency::kIdempotent);
  EXPECT_EQ(policy->InsertJob({}), Idempotency::kNonIdempotent);
  EXPECT_EQ(policy->CancelJob({}), Idempotency::kNonIdempotent);
  // Asked through a clone, because the connection works with cloned policies and a copy must
  // answer like its source.
  EXPECT_EQ(policy->clone()->GetJob({}), Idempotency::kIdempotent);
  // Permanent means not worth repeating, so even an OK status counts as permanent.
  EXPECT_TRUE(TarnwellJobRetryTraits::IsPermanentFailure(Status()));
  EXPECT_FALSE(TarnwellJobRetryTraits::IsPermanentFailure(
      Status(StatusCode::kDeadlineExceeded, "")));
}

TEST_F(JobRestConnectionImplTest, BaseConnectionIsUnimplemented) {
  // Creates the base class directly, to check what an operation does when a derived connection
  // does not override it.
  TarnwellJobConnection base;
  for (auto const& status :
       {base.GetJob({}).status(), base.InsertJob({}).status(),
        base.CancelJob({}).status(), base.Query({}).status(),
        base.QueryResults({}).status()}) {
    EXPECT_EQ(status.code(), StatusCode::kUnimplemented);
    EXPECT_EQ(status.message(), "not implemented");
    // Empty error info shows that no retry metadata was attached, unlike failures that went
    // through the loop.
    EXPECT_TRUE(status.error_info().empty());
  }
  std::vector<Status> elements;
  for (auto& e : base.ListJobs({})) elements.push_back(e.status());
  // A listing reports the error as its single element. An empty stream would look like a project
  // without jobs.
  ASSERT_EQ(elements.size(), 1U);
  EXPECT_EQ(elements[0].code(), StatusCode::kUnimplemented);
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
