/*
 * Runs project listings through the client, the connection and the stub chain over a fake REST
 * client. The fake is loaded with answers in order, the stream is walked, and then both the
 * elements seen and the requests recorded by the fake are compared. The cases cover retries,
 * paging and the base connection.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_rest_connection_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/tarnwell/v2/minimal/internal/project_client.h"
#include "cloud/tarnwell/v2/minimal/internal/project_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/project_options.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_test_harness.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/rest_retry_cases.h"
#include "testing/client/scoped_client_environment.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::RestRetryCases;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::StartsWith;
using ms = std::chrono::milliseconds;

// Builds a page body whose "totalItems" is the number of ids given. An empty token leaves
// "nextPageToken" out, which marks the last page: Page({"a"}, "t1") has one entry and a next page,
// Page({}, "") has neither.
std::string Page(std::vector<std::string> const& ids, std::string token) {
  std::string body = R"({"kind": "k", "etag": "e", "totalItems": )" +
                     std::to_string(ids.size()) + R"(, "projects": [)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    body += std::string(i == 0 ? "" : ",") + R"({"kind": "k", "id": ")" +
            ids[i] + R"(", "projectReference": {"projectId": ")" + ids[i] +
            R"("}})";
  }
  body += "]";
  if (!token.empty()) body += R"(, "nextPageToken": ")" + token + "\"";
  return body + "}";
}

// The argument is the time limit for retries.
Options TestOptions(ms retry) {
  return testing_helpers::FastRetryOptions<
      ProjectRetryPolicyOption, ProjectLimitedTimeRetryPolicy,
      ProjectBackoffPolicyOption>(retry);
}

// The default options and the stub factory are the ones defined for the project family, so the
// tests cover these as well and only the transport is fake.
ProjectClient MakeClient(std::shared_ptr<FakeRestClient> const& fake,
                         Options options) {
  return testing_helpers::ClientOverFake<ProjectClient, ProjectRestConnectionImpl>(
      fake, std::move(options), ProjectDefaultOptions, CreateProjectRestStub);
}

// Records an id for a project and the code's name for a failure, so one list shows the order of
// both: "a", "UNAUTHENTICATED" means that a project arrived before the error.
std::vector<std::string> Walk(ProjectClient& client,
                              ListProjectsRequest const& request) {
  std::vector<std::string> seen;
  for (auto& e : client.ListProjects(request)) {
    seen.push_back(e ? e->id : StatusCodeToString(e.status().code()));
  }
  return seen;
}

class ProjectRestConnectionImplTest : public ::testing::Test {
 protected:
  // Unsets both variables for the length of a test, so that values in the surrounding environment
  // cannot change the endpoint or authority.
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_PROJECT_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_PROJECT_AUTHORITY", std::nullopt}}};
};

TEST_F(ProjectRestConnectionImplTest, RetryOutcomes) {
  // The shared cases receive a one-project page as the body of a successful answer.
  for (auto const& c : RestRetryCases(Page({"a"}, ""))) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeRestClient>();
    for (auto const& a : c.answers) fake->Answer(a);
    auto client = MakeClient(fake, TestOptions(c.retry_duration));
    Status status;
    // Keeps the status of the last element. A failure ends the stream, so it is the one left after
    // the loop.
    for (auto& e : client.ListProjects(ListProjectsRequest{})) {
      status = e.status();
    }
    auto const requests = fake->requests().size();
    // The count is checked as a range, because the number of attempts within a time limit can vary
    // between runs.
    EXPECT_GE(requests, c.min_requests);
    EXPECT_LE(requests, c.max_requests);
    EXPECT_EQ(status.code(), c.code) << status;
    // A success has no error text or retry metadata to compare.
    if (c.code == StatusCode::kOk) continue;
    EXPECT_THAT(status.message(), StartsWith(c.message_prefix));
    auto const& metadata = status.error_info().metadata();
    EXPECT_THAT(metadata, Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
    EXPECT_THAT(metadata,
                Contains(Pair("kvtool-cpp.retry.function", "ListProjects")));
  }
}

TEST_F(ProjectRestConnectionImplTest, Listings) {
  // Here expected is the output of Walk, and tokens_sent holds one token for each request, with an
  // empty string where none was sent.
  struct Case {
    std::string name;
    std::vector<testing_util::FakeRestAnswer> answers;
    std::vector<std::string> expected;
    std::vector<std::string> tokens_sent;
  };
  auto ok = [](std::string body) {
    return testing_util::FakeRestAnswer{200, {}, std::move(body), Status()};
  };
  // An empty page that carries a token does not end the listing: the next page is still fetched
  // and "a" is seen. A failure on page two keeps the project from page one and adds one error
  // element. In the last case page two repeats "t1", the token it was fetched with; "b" is still
  // delivered, then the stream ends with INTERNAL instead of asking for the same page again.
  std::vector<Case> cases = {
      {"three pages",
       {ok(Page({"a", "b"}, "t1")), ok(Page({"c"}, "t2")),
        ok(Page({"d"}, ""))},
       {"a", "b", "c", "d"},
       {"", "t1", "t2"}},
      {"no projects", {ok(Page({}, ""))}, {}, {""}},
      {"empty page with a token",
       {ok(Page({}, "t1")), ok(Page({"a"}, ""))},
       {"a"},
       {"", "t1"}},
      {"page without totalItems",
       {ok(R"({"kind": "k", "etag": "e"})")},
       {"INTERNAL"},
       {""}},
      {"failure on page two of three",
       {ok(Page({"a"}, "t1")), {401, {}, "", Status()}},
       {"a", "UNAUTHENTICATED"},
       {"", "t1"}},
      {"repeated token",
       {ok(Page({"a"}, "t1")), ok(Page({"b"}, "t1"))},
       {"a", "b", "INTERNAL"},
       {"", "t1"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto fake = std::make_shared<FakeRestClient>();
    for (auto const& a : c.answers) fake->Answer(a);
    auto client = MakeClient(fake, TestOptions(ms(200)));
    ListProjectsRequest request;
    request.max_results = 1000;
    // The listing starts at the first page whatever token the caller sets, so this value must not
    // appear among the tokens sent.
    request.page_token = "ignored";
    EXPECT_EQ(Walk(client, request), c.expected);
    std::vector<std::string> tokens;
    for (auto const& r : fake->requests()) {
      EXPECT_EQ(r.url, "http://127.0.0.1:1/tarnwell/v2/projects");
      // The page size has to go out with each page's request, not just the first.
      EXPECT_EQ(r.query.front(), (std::pair<std::string, std::string>(
                                     "maxResults", "1000")));
      // "maxResults" is the first parameter, so a second one can only be the page token.
      tokens.push_back(r.query.size() > 1 ? r.query[1].second : "");
    }
    // Also fixes the number of requests: none may follow the last page, the 401 answer or the
    // repeated token.
    EXPECT_EQ(tokens, c.tokens_sent);
  }
}

TEST_F(ProjectRestConnectionImplTest, BaseConnectionIsUnimplemented) {
  ProjectConnection base;
  std::vector<Status> elements;
  for (auto& e : base.ListProjects({})) elements.push_back(e.status());
  // Stops the test here if the count is wrong, since the lines below index the first element.
  ASSERT_EQ(elements.size(), 1U);
  EXPECT_EQ(elements[0].code(), StatusCode::kUnimplemented);
  EXPECT_EQ(elements[0].message(), "not implemented");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
