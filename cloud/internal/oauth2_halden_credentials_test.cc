// The metadata-server credentials: lookups, their caches and the retry of
// the universe-domain lookup against a scripted client, and tokens from the
// fake metadata server over loopback.
#include "cloud/internal/oauth2_halden_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "cloud/internal/credentials_impl.h"
#include "testing/client/counting_retry_policy.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_environment.h"
#include "testing/fake_service/auth/metadata_server.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::CountingRetryPolicy;
using ::korvel::cloud::testing_util::FakeMetadataServer;
using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::Pair;
using std::chrono::seconds;

auto const kNow = std::chrono::system_clock::time_point(seconds(2000000));
constexpr char kRoot[] = "http://md.test:8080/computeMetadata/v1/";
constexpr char kTokenBody[] =
    R"({"access_token": "tok", "expires_in": 60, "token_type": "Bearer"})";

class HaldenTest : public ::testing::Test {
 protected:
  HttpClientFactory Factory() {
    return [this](Options const& options) {
      factory_options_.push_back(options);
      return fake_->Handle();
    };
  }
  std::vector<std::string> Urls() const {
    std::vector<std::string> out;
    for (auto const& r : fake_->requests()) out.push_back(r.url);
    return out;
  }
  // Options with a short, observable universe-domain schedule.
  static Options ShortPolicies(int attempts) {
    return Options{}
        .set<internal::UniverseDomainRetryPolicyOption>(
            std::make_shared<CountingRetryPolicy>(attempts))
        .set<internal::UniverseDomainBackoffPolicyOption>(
            std::make_shared<internal::ExponentialBackoffPolicy>(
                std::chrono::milliseconds(10), std::chrono::milliseconds(100),
                2.0));
  }

  ScopedEnvironment root_{"KVX_METADATA_ROOT", "md.test:8080"};
  std::shared_ptr<FakeRestClient> fake_ = std::make_shared<FakeRestClient>();
  std::vector<Options> factory_options_;
  std::vector<std::chrono::milliseconds> sleeps_;
};

TEST_F(HaldenTest, TokenAfterFailedAccountQueryAsksAgain) {
  fake_->Answer(500, "oops").Answer(200, kTokenBody);
  fake_->Answer(200, R"({"email": "sa@p.test", "scopes": ["s1"]})")
      .Answer(200, kTokenBody);
  HaldenCredentials creds(Options{}, Factory());
  auto token = creds.GetToken(kNow);
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->token, "tok");
  EXPECT_EQ(token->expiration, kNow + seconds(60));
  ASSERT_TRUE(creds.GetToken(kNow).ok());
  EXPECT_EQ(creds.AccountEmail(), "sa@p.test");  // cached: nothing sent
  EXPECT_THAT(creds.scopes(), ElementsAre("s1"));
  EXPECT_THAT(Urls(),
              ElementsAre(std::string(kRoot) + "instance/service-accounts/default/",
                          std::string(kRoot) + "instance/service-accounts/default/token",
                          std::string(kRoot) + "instance/service-accounts/default/",
                          std::string(kRoot) + "instance/service-accounts/sa@p.test/token"));
  auto const requests = fake_->requests();
  EXPECT_THAT(requests[0].query, ElementsAre(Pair("recursive", "true")));
  EXPECT_TRUE(requests[1].query.empty());
  for (auto const& r : requests) {
    EXPECT_THAT(r.headers.at("metadata-flavor"), ElementsAre("Korvel"));
  }
  // The short connect time-out unless the caller set one.
  for (auto const& o : factory_options_) {
    EXPECT_EQ(o.get<rest_internal::HttpConnectTimeoutOption>(),
              kMetadataServerConnectTimeout);
  }
}

TEST_F(HaldenTest, AccountAnswersKeepUsableEmails) {
  struct Case {
    std::string body;
    std::string email;
    std::vector<std::string> scopes;
  } const cases[] = {
      {R"({"scopes": "a\n\n  \nb \n"})", "default", {"a", "b "}},
      {R"({"email": "", "scopes": ["a", 1]})", "default", {}},
      {R"({"email": "x/../y", "scopes": ["a"]})", "default", {"a"}},
      {R"({"email": 7, "scopes": 7})", "default", {}},
      {"not json", "default", {}},
      {R"({"email": "me@p.test"})", "me@p.test", {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.body);
    fake_->Answer(200, c.body);
    HaldenCredentials creds(Options{}, Factory());
    EXPECT_EQ(creds.AccountEmail(), c.email);
    EXPECT_EQ(creds.AccountEmail(), c.email);  // flag set: asked once
    EXPECT_THAT(creds.scopes(), ::testing::ElementsAreArray(c.scopes));
    EXPECT_EQ(fake_->pending(), 0U);
  }
}

TEST(MetadataServerResponse, Members) {
  auto r = ParseMetadataServerResponseBody(
      R"({"email": "e", "universe_domain": "u.test", "scopes": "x\ny"})");
  EXPECT_EQ(r.email, "e");
  EXPECT_EQ(r.universe_domain, "u.test");
  EXPECT_THAT(r.scopes, ElementsAre("x", "y"));
  EXPECT_EQ(ParseMetadataServerResponseBody("{}").universe_domain,
            DefaultUniverseDomain());
  EXPECT_EQ(ParseMetadataServerResponseBody(R"({"universe_domain": 1})")
                .universe_domain,
            "");
  EXPECT_EQ(ParseMetadataServerResponseBody("[").universe_domain,
            DefaultUniverseDomain());
}

TEST_F(HaldenTest, TokenErrors) {
  struct Case {
    std::string name;
    testing_util::FakeRestAnswer answer;
    StatusCode code;
  } const cases[] = {
      {"transport", {0, {}, "", Status(StatusCode::kUnavailable, "down")},
       StatusCode::kUnavailable},
      {"http error", {403, {}, "denied", {}}, StatusCode::kPermissionDenied},
      {"missing token_type",
       {200, {}, R"({"access_token": "t", "expires_in": 1})", {}},
       StatusCode::kInvalidArgument},
      {"huge lifetime",
       {200, {}, R"({"access_token": "t", "expires_in": 4294967296, "token_type": "B"})", {}},
       StatusCode::kInvalidArgument},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_->Answer(200, R"({"email": "sa@p.test"})").Answer(c.answer);
    HaldenCredentials creds(Options{}, Factory());
    auto token = creds.GetToken(kNow);
    EXPECT_EQ(token.status().code(), c.code) << token.status();
    if (c.code == StatusCode::kInvalidArgument) {
      EXPECT_EQ(token.status().message(),
                "Could not find all required fields in response "
                "(access_token, expires_in, token_type) while trying to "
                "obtain an access token for halden credentials.");
      EXPECT_EQ(token.status().error_info().metadata().at(
                    "kvtool-cpp.source.function"),
                "ParseHaldenRefreshResponse");
    }
  }
}

TEST_F(HaldenTest, UnsafeEmailIsRefusedBeforeSending) {
  for (auto const* email : {"a/b", "a?b", "a#b", "a%2fb", "a b", "a\tb"}) {
    SCOPED_TRACE(email);
    HaldenCredentials creds(email, Options{}, Factory());
    EXPECT_EQ(creds.GetToken(kNow).status().code(),
              StatusCode::kInvalidArgument);
  }
  EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(HaldenTest, ProjectIdIsCachedUntrimmedAndFailuresAreNot) {
  fake_->Answer(500, "oops").Answer(200, " proj-1\n");
  HaldenCredentials creds(Options{}, Factory());
  EXPECT_EQ(creds.project_id().status().code(), StatusCode::kUnavailable);
  EXPECT_EQ(*creds.project_id(Options{}), " proj-1\n");
  EXPECT_EQ(*creds.project_id(), " proj-1\n");
  EXPECT_THAT(Urls(), ElementsAre(std::string(kRoot) + "project/project-id",
                                  std::string(kRoot) + "project/project-id"));
}

TEST_F(HaldenTest, UniverseDomainRetriesOnlyUnavailable) {
  Status const unavailable(StatusCode::kUnavailable, "try again");
  fake_->Fail(unavailable).Fail(unavailable).Answer(200, "u.test\n");
  HaldenCredentials creds("default", ShortPolicies(5), Factory(),
                          [this](std::chrono::milliseconds d) {
                            sleeps_.push_back(d);
                          });
  EXPECT_EQ(*creds.universe_domain(), "u.test\n");
  EXPECT_EQ(*creds.universe_domain(Options{}), "u.test\n");
  EXPECT_EQ(sleeps_.size(), 2U);
  EXPECT_EQ(fake_->requests().size(), 3U);
  EXPECT_THAT(fake_->requests()[0].query,
              ElementsAre(Pair("recursive", "true")));

  fake_->Fail(Status(StatusCode::kPermissionDenied, "no"));
  HaldenCredentials other("default", ShortPolicies(5), Factory(),
                          [this](std::chrono::milliseconds d) {
                            sleeps_.push_back(d);
                          });
  auto ud = other.universe_domain();
  EXPECT_EQ(ud.status().code(), StatusCode::kPermissionDenied);
  EXPECT_EQ(ud.status().error_info().metadata().at("kvtool-cpp.retry.function"),
            "RetrieveUniverseDomain");
  EXPECT_EQ(sleeps_.size(), 2U);
}

TEST_F(HaldenTest, UniverseDomainNotFoundIsDefaultAndNotCached) {
  fake_->Answer(404, "").Answer(503, "busy").Answer(200, "u.test");
  HaldenCredentials creds("default", ShortPolicies(3), Factory(),
                          [this](std::chrono::milliseconds d) {
                            sleeps_.push_back(d);
                          });
  EXPECT_EQ(*creds.universe_domain(), DefaultUniverseDomain());
  // An HTTP answer ends the loop at once.
  EXPECT_EQ(creds.universe_domain().status().code(), StatusCode::kUnavailable);
  EXPECT_EQ(*creds.universe_domain(), "u.test");
  EXPECT_TRUE(sleeps_.empty());
}

TEST(DefaultUniverseDomainRetryPolicy, OnlyUnavailableIsTransient) {
  DefaultUniverseDomainRetryPolicy policy;
  EXPECT_FALSE(policy.IsPermanentFailure(Status(StatusCode::kUnavailable, "")));
  EXPECT_TRUE(policy.IsPermanentFailure(Status(StatusCode::kInternal, "")));
  EXPECT_TRUE(policy.OnFailure(Status(StatusCode::kUnavailable, "")));
  EXPECT_FALSE(policy.OnFailure(Status(StatusCode::kDeadlineExceeded, "")));
  EXPECT_FALSE(policy.IsExhausted());
  auto defaults = UniverseDomainDefaultOptions(Options{});
  EXPECT_TRUE(defaults.has<internal::UniverseDomainRetryPolicyOption>());
  EXPECT_TRUE(defaults.has<internal::UniverseDomainBackoffPolicyOption>());
  auto const given = Options{}.set<internal::UniverseDomainRetryPolicyOption>(
      std::make_shared<CountingRetryPolicy>(1));
  defaults = UniverseDomainDefaultOptions(given);
  EXPECT_FALSE(defaults.has<internal::UniverseDomainRetryPolicyOption>());
  EXPECT_TRUE(defaults.has<internal::UniverseDomainBackoffPolicyOption>());
}

TEST(HaldenLoopback, MappedConfigurationCarriesTheMetadataToken) {
  HttpTestServer server;
  FakeMetadataServer metadata;
  metadata.SetDefaultAccount("vm@p.test", {"s1", "s2"});
  metadata.Mount(server);
  server.Route("GET", "/v1/resource", [](testing_util::HttpTestRequest const&) {
    return testing_util::HttpTestResponse::Json(200, "{}");
  });
  ScopedEnvironment root("KVX_METADATA_ROOT",
                         "127.0.0.1:" + std::to_string(server.plain_port()));
  auto client = rest_internal::MakeDefaultRestClient(
      server.plain_url(),
      Options{}.set<UnifiedCredentialsOption>(
          std::make_shared<internal::HaldenCredentialsConfig>(Options{})));
  rest_internal::RestContext context;
  ASSERT_TRUE(client->Get(context, rest_internal::RestRequest("v1/resource")).ok());
  auto const requests = server.Requests();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[0].path,
            "/computeMetadata/v1/instance/service-accounts/default/");
  EXPECT_EQ(requests[1].path,
            "/computeMetadata/v1/instance/service-accounts/vm@p.test/token");
  EXPECT_EQ(requests[2].Header("authorization"),
            "Bearer " + FakeMetadataServer::TokenText("vm@p.test"));

  HaldenCredentials creds(Options{}, rest_internal::DefaultHttpClientFactory());
  EXPECT_EQ(*creds.project_id(), "fake-project");
  metadata.SetUniverseDomain(FakeMetadataServer::UniverseDomainAnswer::kNotFound);
  EXPECT_EQ(*creds.universe_domain(), DefaultUniverseDomain());
  metadata.SetUniverseDomain(FakeMetadataServer::UniverseDomainAnswer::kValue,
                             "u.test");
  EXPECT_EQ(*creds.universe_domain(), "u.test");
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
