// Impersonated service-account credentials: the file reader, the fixed
// request, and tokens minted by the fake IAM credentials service over TLS
// for a mapped configuration.
#include "cloud/internal/oauth2_impersonate_service_account_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/credentials.h"
#include "cloud/internal/curl_connect_to_option.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "testing/fake_service/auth/iam_credentials.h"
#include "testing/http/http_test_server.h"
#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeIamCredentials;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::TestPki;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using std::chrono::seconds;

TEST(ParseImpersonatedServiceAccountCredentials, Fields) {
  auto info = ParseImpersonatedServiceAccountCredentials(
      R"({"service_account_impersonation_url": "https://iam.test/v1/projects/-/serviceAccounts/sa@p.test:generateAccessToken",
          "delegates": ["d1", "d2"], "scopes": ["s1"], "quota_project_id": "q",
          "source_credentials": {"type": "authorized_user", "b": [1, 2]}})",
      "file.json");
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(info->service_account, "sa@p.test");
  EXPECT_THAT(info->delegates, ElementsAre("d1", "d2"));
  EXPECT_THAT(info->scopes, ElementsAre("s1"));
  EXPECT_EQ(info->quota_project_id, "q");
  EXPECT_EQ(info->source_credentials, R"({"b":[1,2],"type":"authorized_user"})");

  struct Case {
    std::string url;
    std::string account;
  } const urls[] = {{"https://x/a/", ""}, {"https://x/a/plain", "plain"},
                    {"x/a:b:c", "a:b"}};
  for (auto const& c : urls) {
    auto r = ParseImpersonatedServiceAccountCredentials(
        nlohmann::json{{"service_account_impersonation_url", c.url},
                       {"source_credentials", nlohmann::json::object()}}
            .dump(),
        "f");
    ASSERT_TRUE(r.ok()) << r.status();
    EXPECT_EQ(r->service_account, c.account);
    EXPECT_TRUE(r->delegates.empty());
    EXPECT_TRUE(r->scopes.empty());
  }
}

TEST(ParseImpersonatedServiceAccountCredentials, Errors) {
  struct Case {
    std::string content;
    std::string message;
  } const cases[] = {
      {"{", "Invalid ImpersonateServiceAccountCredentials, parsing failed on data from f"},
      {"[]", "Missing `service_account_impersonation_url` field on data from f"},
      {"{}", "Missing `service_account_impersonation_url` field on data from f"},
      {R"({"service_account_impersonation_url": 1})",
       "Malformed `service_account_impersonation_url` field is not a string on data from f"},
      {R"({"service_account_impersonation_url": "nourl"})",
       "Malformed `service_account_impersonation_url` field contents on data from f"},
      {R"({"service_account_impersonation_url": "a/b", "delegates": "d"})",
       "Malformed `delegates` field is not an array on data from f"},
      {R"({"service_account_impersonation_url": "a/b", "delegates": [1]})",
       "Malformed `delegates` field holds an element that is not a string on data from f"},
      {R"({"service_account_impersonation_url": "a/b", "scopes": {}})",
       "Malformed `scopes` field is not an array on data from f"},
      {R"({"service_account_impersonation_url": "a/b", "scopes": [null]})",
       "Malformed `scopes` field holds an element that is not a string on data from f"},
      {R"({"service_account_impersonation_url": "a/b", "quota_project_id": 5})",
       "Malformed `quota_project_id` field is not a string on data from f"},
      {R"({"service_account_impersonation_url": "a/b"})",
       "Missing `source_credentials` field on data from f"},
      {R"({"service_account_impersonation_url": "a/b", "source_credentials": "{}"})",
       "Malformed `source_credentials` field is not an object on data from f"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.content);
    auto r = ParseImpersonatedServiceAccountCredentials(c.content, "f");
    EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(r.status().message(), c.message);
    EXPECT_EQ(r.status().error_info().metadata().at("kvtool-cpp.source.function"),
              "ParseImpersonatedServiceAccountCredentials");
  }
}

// A stub that records what it is asked.
class RecordingStub : public MinimalIamCredentialsRest {
 public:
  StatusOr<AccessToken> GenerateAccessToken(
      GenerateAccessTokenRequest const& request) override {
    requests.push_back(request);
    return AccessToken{"t", std::chrono::system_clock::time_point(seconds(5))};
  }
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkforcePoolAllowedLocationsRequest const&) override {
    return Status(StatusCode::kUnimplemented, "");
  }
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      WorkloadIdentityPoolAllowedLocationsRequest const&) override {
    return Status(StatusCode::kUnimplemented, "");
  }
  StatusOr<AllowedLocationsResponse> AllowedLocations(
      ServiceAccountAllowedLocationsRequest const&) override {
    return Status(StatusCode::kUnimplemented, "");
  }
  StatusOr<std::string> universe_domain(Options const&) const override {
    return std::string("u.test");
  }
  std::vector<GenerateAccessTokenRequest> requests;
};

TEST(ImpersonateServiceAccountCredentials, SameRequestWhateverTheTime) {
  auto stub = std::make_shared<RecordingStub>();
  internal::ImpersonateServiceAccountConfig config(
      nullptr, "target@p.test",
      Options{}
          .set<AccessTokenLifetimeOption>(seconds(120))
          .set<DelegatesOption>({"d1"})
          .set<ScopesOption>({"s1", "s2"}));
  ImpersonateServiceAccountCredentials creds(config, stub);
  auto a = creds.GetToken(std::chrono::system_clock::time_point(seconds(1)));
  auto b = creds.GetToken(std::chrono::system_clock::time_point(seconds(99)));
  EXPECT_EQ(*a, *b);
  ASSERT_EQ(stub->requests.size(), 2U);
  for (auto const& r : stub->requests) {
    EXPECT_EQ(r.service_account, "target@p.test");
    EXPECT_EQ(r.lifetime, seconds(120));
    EXPECT_THAT(r.scopes, ElementsAre("s1", "s2"));
    EXPECT_THAT(r.delegates, ElementsAre("d1"));
  }
  EXPECT_EQ(*creds.universe_domain(Options{}), "u.test");
  EXPECT_EQ(*creds.universe_domain(), DefaultUniverseDomain());
}

TEST(ImpersonateServiceAccountCredentials, MappedThroughTheFakeService) {
  auto const pki = TestPki::Create({{internal::kIamCredentialsHost}, "IAM CA"});
  HttpTestServer::Config server_config;
  server_config.pki = pki.get();
  HttpTestServer server(server_config);
  FakeIamCredentials iam;
  iam.SetExpectedBearer("base-token");
  iam.SetExpectedBody(
      R"({"delegates":["d1"],"lifetime":"3600s","scope":["https://auth.korvel.cloud/cloud-platform"]})");
  iam.Mount(server);
  server.Route("GET", "/v2/resource", [](testing_util::HttpTestRequest const&) {
    return testing_util::HttpTestResponse::Json(200, "{}");
  });
  auto const client_options =
      Options{}
          .set<CARootsFilePathOption>(pki->ca().certificate_path)
          .set<rest_internal::TestOnlyCurlConnectToOption>(
              {std::string(internal::kIamCredentialsHost) + ":443:127.0.0.1:" +
               std::to_string(server.tls_port())});
  auto base = std::make_shared<internal::AccessTokenConfig>(AccessToken{
      "base-token", std::chrono::system_clock::now() + std::chrono::hours(1)});
  auto config = std::make_shared<internal::ImpersonateServiceAccountConfig>(
      base, "target@p.test",
      Options(client_options).set<DelegatesOption>({"d1"}));
  auto creds = rest_internal::MapCredentials(*config, [](Options const& o) {
    return rest_internal::MakeDefaultRestClient(std::string(), o);
  });
  auto token = creds->GetToken(std::chrono::system_clock::now());
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->token, FakeIamCredentials::TokenText("target@p.test", 1));
  auto const recorded = iam.Requests();
  ASSERT_EQ(recorded.size(), 1U);
  EXPECT_TRUE(recorded[0].tls);
  EXPECT_EQ(recorded[0].Header("host"), internal::kIamCredentialsHost);

  iam.SetAnswer(FakeIamCredentials::Answer::kDenied);
  auto denied = rest_internal::MapCredentials(*config, [](Options const& o) {
    return rest_internal::MakeDefaultRestClient(std::string(), o);
  });
  auto status = denied->GetToken(std::chrono::system_clock::now()).status();
  EXPECT_EQ(status.code(), StatusCode::kPermissionDenied) << status;
  EXPECT_THAT(status.message(), HasSubstr("may not impersonate"));
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
