// The IAM credentials stub against a scripted client: URLs, the exact
// body, the answers' parsing and the logging decorator.
#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/internal/oauth2_access_token_credentials.h"
#include "cloud/internal/oauth2_error_credentials.h"
#include "cloud/internal/parse_rfc3339.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/mock_credentials.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::ScopedLog;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Return;
using std::chrono::seconds;

// A day ahead, so the source token does not expire while the tests run.
auto const kFar = std::chrono::system_clock::now() + std::chrono::hours(24);
// The host expected for the default universe domain; other domains change the part after
// "iamcredentials.".
constexpr char kIam[] = "https://iamcredentials.korvel.cloud";

// Builds stubs through the real factory function, with a fixed source token "src" and the scripted
// client in place of the network.
class IamStubTest : public ::testing::Test {
 protected:
  std::shared_ptr<MinimalIamCredentialsRest> Stub(Options options = {}) {
    // Each client comes from the same fake_, so requests of several stubs add up in one record.
    // The lambda holds this, so a stub must not outlive the fixture.
    return MakeMinimalIamCredentialsRestStub(
        std::make_shared<AccessTokenCredentials>(AccessToken{"src", kFar}),
        std::move(options),
        [this](Options const&) { return fake_->Handle(); });
  }
  std::shared_ptr<FakeRestClient> fake_ = std::make_shared<FakeRestClient>();
};

TEST_F(IamStubTest, GenerateAccessTokenRequest) {
  // The bodies are compared as exact text, which pins the sorted keys, the "s" after the lifetime
  // and the [] for empty lists.
  struct Case {
    GenerateAccessTokenRequest request;
    std::string body;
  } const cases[] = {
      {{"sa@p.test", seconds(3600), {"s1", "s2"}, {"d1", "d2"}},
       R"({"delegates":["d1","d2"],"lifetime":"3600s","scope":["s1","s2"]})"},
      {{"sa+x@p.test", seconds(0), {}, {}},
       R"({"delegates":[],"lifetime":"0s","scope":[]})"},
  };
  for (auto const& c : cases) {
    // The +01:00 offset is there to show that it is applied: 03:04:05 is expected back as
    // 02:04:05Z.
    fake_->Answer(200, R"({"accessToken": "t1", "expireTime": "2030-01-02T03:04:05+01:00"})");
    auto token = Stub()->GenerateAccessToken(c.request);
    ASSERT_TRUE(token.ok()) << token.status();
    EXPECT_EQ(token->token, "t1");
    EXPECT_EQ(token->expiration,
              *internal::ParseRfc3339("2030-01-02T02:04:05Z"));
    // The record grows with each case, so the newest entry is the one that belongs to this case.
    auto const r = fake_->requests().back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, std::string(kIam) + "/v1/projects/-/serviceAccounts/" +
                         c.request.service_account + ":generateAccessToken");
    EXPECT_EQ(r.payload, c.body);
    // ElementsAre also requires a single value, so a header added twice would fail.
    EXPECT_THAT(r.headers.at("authorization"), ElementsAre("Bearer src"));
    EXPECT_THAT(r.headers.at("content-type"), ElementsAre("application/json"));
  }
}

// Each call here has to stop before the client sends; the empty request record at the end proves
// it for all of them together.
TEST_F(IamStubTest, RefusedBeforeSending) {
  // The source cannot give a header, and its own status code is expected to come through
  // unchanged.
  auto source = std::make_shared<ErrorCredentials>(
      Status(StatusCode::kPermissionDenied, "no source"));
  auto failing = MakeMinimalIamCredentialsRestStub(
      source, {}, [this](Options const&) { return fake_->Handle(); });
  EXPECT_EQ(failing->GenerateAccessToken({"sa@p.test", seconds(1), {}, {}})
                .status().code(),
            StatusCode::kPermissionDenied);
  // Characters that would end or split a path segment, start an escape or break the request line.
  for (auto const* account : {"a/b", "a?b", "a#b", "a%b", "a b", "a\nb"}) {
    EXPECT_EQ(Stub()->GenerateAccessToken({account, seconds(1), {}, {}})
                  .status().code(),
              StatusCode::kInvalidArgument);
  }
  EXPECT_EQ(Stub()->AllowedLocations(WorkforcePoolAllowedLocationsRequest{"p/1"})
                .status().code(),
            StatusCode::kInvalidArgument);
  // Only the project id is bad here, since "p" is a valid pool id.
  EXPECT_EQ(Stub()->AllowedLocations(
                WorkloadIdentityPoolAllowedLocationsRequest{"pr?", "p"})
                .status().code(),
            StatusCode::kInvalidArgument);
  // The bytes ff fe are not valid UTF-8, so encoding the scope fails while the account name is
  // fine.
  EXPECT_EQ(Stub()->GenerateAccessToken({"sa@p.test", seconds(1),
                                         {std::string("\xff\xfe")}, {}})
                .status().code(),
            StatusCode::kInvalidArgument);
  EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(IamStubTest, GenerateAccessTokenAnswers) {
  // The rows cover HTTP errors, bodies that are not objects, a missing field, a field of the wrong
  // type and a time that does not parse.
  struct Case {
    int status;
    std::string body;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {403, R"({"error": {"code": 403, "message": "denied"}})",
       StatusCode::kPermissionDenied, "denied"},
      {404, "", StatusCode::kNotFound, ""},
      {200, "[]", StatusCode::kInvalidArgument,
       "cannot parse response as a JSON object"},
      {200, "", StatusCode::kInvalidArgument,
       "cannot parse response as a JSON object"},
      {200, R"({"accessToken": "t"})", StatusCode::kInvalidArgument,
       "cannot find `expireTime` field in `GenerateAccessToken() response`"},
      {200, R"({"accessToken": 1, "expireTime": "2030-01-01T00:00:00Z"})",
       StatusCode::kInvalidArgument, "accessToken"},
      {200, R"({"accessToken": "t", "expireTime": "soon"})",
       StatusCode::kInvalidArgument,
       "invalid format for `expireTime` field in `GenerateAccessToken() "
       "response`"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.body);
    fake_->Answer(c.status, c.body);
    auto token = Stub()->GenerateAccessToken({"sa@p.test", seconds(1), {}, {}});
    EXPECT_EQ(token.status().code(), c.code) << token.status();
    // A substring is enough, so a row may give just the telling part, such as "accessToken" for
    // the field of the wrong type.
    EXPECT_THAT(token.status().message(), HasSubstr(c.message));
    // The context is attached by the parser of 2xx bodies, so rows with an HTTP error have no such
    // metadata to check.
    if (c.status == 200) {
      auto const& md = token.status().error_info().metadata();
      EXPECT_EQ(md.at("kvtool-cpp.root.class"), "MinimalIamCredentialsRestStub");
      EXPECT_EQ(md.at("serviceAccount"), "sa@p.test");
    }
  }
  // A failure of the transport itself leaves no response to parse; its status is returned as it
  // is.
  fake_->Fail(Status(StatusCode::kUnavailable, "down"));
  EXPECT_EQ(Stub()->GenerateAccessToken({"sa@p.test", seconds(1), {}, {}})
                .status().code(),
            StatusCode::kUnavailable);
}

TEST_F(IamStubTest, AllowedLocations) {
  auto const stub = Stub();
  // One answer for each of the three principal kinds called below.
  for (int i = 0; i != 3; ++i) {
    fake_->Answer(200, R"({"locations": ["a", "b"], "encodedLocations": "0x1"})");
  }
  auto sa = stub->AllowedLocations(ServiceAccountAllowedLocationsRequest{"sa@p.test"});
  auto wf = stub->AllowedLocations(WorkforcePoolAllowedLocationsRequest{"pool1"});
  auto wl = stub->AllowedLocations(
      WorkloadIdentityPoolAllowedLocationsRequest{"proj1", "pool2"});
  // The three kinds share one parser, so the same answer must give the same value for each.
  for (auto const* r : {&sa, &wf, &wl}) {
    ASSERT_TRUE(r->ok()) << r->status();
    EXPECT_THAT((*r)->locations, ElementsAre("a", "b"));
    EXPECT_EQ((*r)->encoded_locations, "0x1");
  }
  std::vector<std::string> urls;
  for (auto const& r : fake_->requests()) urls.push_back(r.url);
  // The order matters: the URLs are listed as the calls were made, service account, workforce
  // pool, workload pool.
  EXPECT_THAT(urls,
              ElementsAre(std::string(kIam) +
                              "/v1/projects/-/serviceAccounts/sa@p.test/allowedLocations",
                          std::string(kIam) +
                              "/v1/locations/global/workforcePools/pool1/allowedLocations",
                          std::string(kIam) +
                              "/v1/projects/proj1/locations/global/workloadIdentityPools/pool2/allowedLocations"));

  // These rows go straight to the body parser, with no client involved. The first shows that empty
  // values are accepted; the others break one field each.
  struct Case {
    std::string body;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {R"({"locations": [], "encodedLocations": ""})", StatusCode::kOk, ""},
      {R"({"locations": [1], "encodedLocations": ""})",
       StatusCode::kInvalidArgument, "invalid type for `locations`"},
      {R"({"encodedLocations": ""})", StatusCode::kInvalidArgument,
       "cannot find `locations`"},
      {R"({"locations": []})", StatusCode::kInvalidArgument,
       "cannot find `encodedLocations`"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = ParseAllowedLocationsResponseBody(c.body, {});
    EXPECT_EQ(r.status().code(), c.code);
    EXPECT_THAT(r.status().message(), HasSubstr(c.message));
  }
}

TEST_F(IamStubTest, EndpointFollowsTheSourceUniverse) {
  auto source = std::make_shared<testing_util::MockCredentials>();
  // One answer for each of the two calls: a custom domain, then a failure. Asking more than twice
  // would break the expectation, so the stub must look up the domain once per call.
  EXPECT_CALL(*source, universe_domain(::testing::_))
      .WillOnce(Return(StatusOr<std::string>("example.test")))
      .WillOnce(Return(StatusOr<std::string>(Status(StatusCode::kUnavailable, "x"))));
  // Keeps authorization working in both calls, so only the domain lookup differs.
  EXPECT_CALL(*source, GetToken).WillRepeatedly(Return(AccessToken{"src", kFar}));
  auto stub = MakeMinimalIamCredentialsRestStub(
      source, {}, [this](Options const&) { return fake_->Handle(); });
  // The results are ignored, as only the URLs matter here; a 404 is enough to finish each call.
  fake_->Answer(404, "").Answer(404, "");
  (void)stub->GenerateAccessToken({"sa", seconds(1), {}, {}});
  (void)stub->GenerateAccessToken({"sa", seconds(1), {}, {}});
  auto const requests = fake_->requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].url,
            "https://iamcredentials.example.test/v1/projects/-/serviceAccounts/"
            "sa:generateAccessToken");
  // After the failed lookup the request still goes out, to the default host.
  EXPECT_EQ(requests[1].url, std::string(kIam) +
                                 "/v1/projects/-/serviceAccounts/"
                                 "sa:generateAccessToken");
}

TEST_F(IamStubTest, Logging) {
  // Shows that either "rpc" or "raw-client" switches the decorator on, and that an empty set or
  // "auth" alone does not.
  struct Case {
    std::set<std::string> components;
    bool logs;
  } const cases[] = {
      {{}, false}, {{"auth"}, false}, {{"rpc"}, true}, {{"raw-client"}, true}};
  for (auto const& c : cases) {
    auto stub = Stub(Options{}.set<LoggingComponentsOption>(c.components));
    // The cast succeeds only when the decorator is the outermost object, so it tells the two
    // results of the factory apart.
    EXPECT_EQ(dynamic_cast<MinimalIamCredentialsRestLogging*>(stub.get()) !=
                  nullptr,
              c.logs);
  }
  ScopedLog log;
  auto stub = Stub(Options{}.set<LoggingComponentsOption>({"rpc"}));
  // The first call succeeds and the second is refused, which covers both kinds of result line.
  fake_->Answer(200, R"({"accessToken": "secret-token", "expireTime": "2030-01-02T03:04:05Z"})");
  fake_->Answer(403, R"({"error": {"code": 403, "message": "denied"}})");
  ASSERT_TRUE(stub->GenerateAccessToken({"sa@p.test", seconds(7), {"s1", "s2"}, {"d"}}).ok());
  EXPECT_FALSE(stub->GenerateAccessToken({"sa@p.test", seconds(7), {}, {}}).ok());
  auto const lines = log.ExtractLines();
  // Two calls with two lines each: the request, then the response or the status. So lines[2] is
  // the second request and lines[3] its failure.
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0],
            "GenerateAccessToken() << {service_account=sa@p.test, lifetime=7s, "
            "scopes=[s1,s2], delegates=[d]}");
  EXPECT_EQ(lines[1],
            "GenerateAccessToken() >> response={access_token=[censored], "
            "expiration=2030-01-02T03:04:05Z}");
  EXPECT_THAT(lines[3], HasSubstr("GenerateAccessToken() >> status={"));
  // Looks through the complete log, so the token may not slip into the request or status lines
  // either.
  for (auto const& l : lines) EXPECT_THAT(l, ::testing::Not(HasSubstr("secret-token")));
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
