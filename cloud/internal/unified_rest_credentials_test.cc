// The mapping of configurations to token credentials and its decorator
// chain, and REST calls through `UnifiedCredentialsOption` that carry tokens
// from the fake token endpoint over loopback.
#include "cloud/internal/unified_rest_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "absl/strings/match.h"
#include "absl/strings/str_split.h"
#include "cloud/common_options.h"
#include "cloud/internal/base64_transforms.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "testing/client/scoped_environment.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/auth/token_endpoint.h"
#include "testing/http/http_test_server.h"
#include "testing/pki/test_key_forms.h"
#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::FakeTokenEndpoint;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::ScopedLog;
using ::korvel::cloud::testing_util::TestPki;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using std::chrono::seconds;

auto const kNow = std::chrono::system_clock::time_point(seconds(2000000));

Options AuthLogging() {
  return Options{}.set<LoggingComponentsOption>({"auth"});
}

// Only the lines of the logging decorator's GetToken and
// AllowedLocationsRequest, shortened to their operation and phase.
std::vector<std::string> DecoratorLines(ScopedLog& log) {
  std::vector<std::string> out;
  for (auto const& line : log.ExtractLines()) {
    for (auto const* op : {"GetToken(", "AllowedLocationsRequest("}) {
      if (!absl::StartsWith(line, op)) continue;
      out.push_back(line.substr(0, line.find(')') + 1));
    }
  }
  return out;
}

// A fresh kind: counts token requests, answers a token for 3600 s.
std::string ServiceAccountKey(std::string const& email,
                              std::string const& token_uri) {
  return nlohmann::json{{"type", "service_account"},
                        {"client_email", email},
                        {"private_key", TestPki::Default().KeyForms().rsa_pkcs8_pem},
                        {"private_key_id", "kid-1"},
                        {"token_uri", token_uri}}
      .dump();
}

TEST(MapCredentials, ErrorKindsAreNotDecorated) {
  struct Case {
    std::string name;
    std::shared_ptr<Credentials> config;
    StatusCode code;
    std::string message;
  };
  Case const cases[] = {
      {"authorized user, invalid JSON",
       MakeUserAccountCredentials("{not json", AuthLogging()),
       StatusCode::kInvalidArgument, "MakeUserAccountCredentials"},
      {"service account, invalid JSON",
       MakeServiceAccountCredentials("[]", AuthLogging()),
       StatusCode::kInvalidArgument, ""},
      {"service account, missing file",
       std::make_shared<internal::ServiceAccountConfig>(
           std::nullopt, "/nonexistent/key.json", AuthLogging()),
       StatusCode::kInvalidArgument, "/nonexistent/key.json"},
      {"error configuration",
       std::make_shared<internal::ErrorCredentialsConfig>(
           Status(StatusCode::kPermissionDenied, "no way")),
       StatusCode::kPermissionDenied, "no way"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLog log;
    auto creds = MapCredentials(*c.config);
    for (int i = 0; i != 2; ++i) {
      auto token = creds->GetToken(kNow);
      EXPECT_EQ(token.status().code(), c.code) << token.status();
      EXPECT_THAT(token.status().message(), HasSubstr(c.message));
    }
    EXPECT_THAT(DecoratorLines(log), IsEmpty());
  }
}

TEST(MapCredentials, ServiceAccountWithNeitherFieldIsDecorated) {
  ScopedLog log;
  auto creds = MapCredentials(internal::ServiceAccountConfig(
      std::nullopt, std::nullopt, AuthLogging()));
  EXPECT_THAT(DecoratorLines(log),
              ElementsAre("AllowedLocationsRequest(cached)",
                          "AllowedLocationsRequest(refresh)"));
  auto token = creds->GetToken(kNow);
  EXPECT_EQ(token.status().code(), StatusCode::kInternal);
  EXPECT_EQ(token.status().message(),
            "ServiceAccountConfig has neither json_object nor file_path");
  EXPECT_EQ(token.status().error_info().metadata().at(
                "kvtool-cpp.source.function"),
            "visit");
  EXPECT_THAT(DecoratorLines(log),
              ElementsAre("GetToken(refresh)", "GetToken(cached)"));
}

TEST(MapCredentials, PlainKinds) {
  AccessToken const fixed{"fixed-token", kNow + seconds(60)};
  ScopedLog log;
  auto insecure = MapCredentials(*MakeInsecureCredentials(AuthLogging()));
  auto header = insecure->AuthenticationHeader(kNow);
  ASSERT_TRUE(header.ok());
  EXPECT_TRUE(header->empty());

  auto access = MapCredentials(internal::AccessTokenConfig(fixed));
  EXPECT_EQ(*access->GetToken(kNow), fixed);

  auto api_key = MapCredentials(internal::ApiKeyConfig("key-1"));
  auto api_header = api_key->AuthenticationHeader(kNow);
  ASSERT_TRUE(api_header.ok());
  EXPECT_EQ(api_header->name().name(), "x-korv-api-key");
  EXPECT_THAT(DecoratorLines(log), IsEmpty());
}

class MappingLoopbackTest : public ::testing::Test {
 protected:
  MappingLoopbackTest() {
    endpoint_.AddUserAccount({"client-1", "secret-1", "refresh-1"});
    endpoint_.Mount(server_);
    // The resource: answers 200 and records the authorization header.
    server_.Route("GET", "/v1/resource", [](HttpTestRequest const&) {
      return HttpTestResponse::Json(200, "{}");
    });
  }

  Options ClientOptions() const {
    return Options{}.set<CARootsFilePathOption>(
        server_.pki().ca().certificate_path);
  }

  std::string TokenUri() const { return server_.tls_url() + "/token"; }

  // The authorization header that one REST call through `config` sends.
  std::string CallWith(std::shared_ptr<Credentials> config) {
    auto client = MakeDefaultRestClient(
        server_.tls_url(),
        ClientOptions().set<UnifiedCredentialsOption>(std::move(config)));
    RestContext context;
    auto response = client->Get(context, RestRequest("v1/resource"));
    EXPECT_TRUE(response.ok()) << response.status();
    for (auto const& r : server_.Requests()) {
      if (r.path == "/v1/resource") last_ = r.Header("authorization");
    }
    return last_;
  }

  ScopedEnvironment self_signed_{
      "KORVEL_CLOUD_CPP_EXPERIMENTAL_DISABLE_SELF_SIGNED_JWT", std::nullopt};
  HttpTestServer server_;
  FakeTokenEndpoint endpoint_;
  std::string last_;
};

TEST_F(MappingLoopbackTest, AuthorizedUserBearer) {
  auto const document = nlohmann::json{{"client_id", "client-1"},
                                       {"client_secret", "secret-1"},
                                       {"refresh_token", "refresh-1"},
                                       {"token_uri", TokenUri()}}
                            .dump();
  auto header = CallWith(MakeUserAccountCredentials(document, ClientOptions()));
  EXPECT_EQ(header, "Bearer " + FakeTokenEndpoint::TokenText(1));
  ASSERT_EQ(endpoint_.Requests().size(), 1U);
  EXPECT_EQ(endpoint_.Requests().back().rejection, "");
}

TEST_F(MappingLoopbackTest, ServiceAccountGrantBearer) {
  auto const& forms = TestPki::Default().KeyForms();
  endpoint_.AddServiceAccount({"sa@project.example.test", forms.rsa_public_pem,
                               TokenUri(), internal::kCloudPlatformScope});
  auto header = CallWith(MakeServiceAccountCredentials(
      ServiceAccountKey("sa@project.example.test", TokenUri()),
      ClientOptions().set<oauth2_internal::DisableSelfSignedJWTOption>(true)));
  EXPECT_EQ(header, "Bearer " + FakeTokenEndpoint::TokenText(1));
  ASSERT_EQ(endpoint_.Requests().size(), 1U);
  EXPECT_EQ(endpoint_.Requests().back().rejection, "");
}

TEST_F(MappingLoopbackTest, ServiceAccountSelfSignedBearer) {
  auto const& forms = TestPki::Default().KeyForms();
  auto header = CallWith(MakeServiceAccountCredentials(
      ServiceAccountKey("sa@project.example.test", TokenUri()),
      ClientOptions()));
  // No grant: the bearer is a JWT signed with the key itself.
  EXPECT_TRUE(endpoint_.Requests().empty());
  ASSERT_THAT(header, StartsWith("Bearer "));
  std::vector<std::string> parts =
      absl::StrSplit(header.substr(7), '.');
  ASSERT_EQ(parts.size(), 3U);
  auto signature = internal::UrlsafeBase64Decode(parts[2]);
  ASSERT_TRUE(signature.ok());
  EXPECT_TRUE(testing_util::VerifySha256Signature(
      forms.rsa_public_pem, parts[0] + "." + parts[1], *signature));
  auto claims_bytes = internal::UrlsafeBase64Decode(parts[1]);
  ASSERT_TRUE(claims_bytes.ok());
  auto claims = nlohmann::json::parse(
      std::string(claims_bytes->begin(), claims_bytes->end()), nullptr, false);
  ASSERT_TRUE(claims.is_object());
  EXPECT_EQ(claims.value("iss", ""), "sa@project.example.test");
  EXPECT_EQ(claims.value("exp", 0) - claims.value("iat", 0), 3600);
}

TEST_F(MappingLoopbackTest, FileBeatsJsonAndClientsKeepSeparateCaches) {
  auto const& forms = TestPki::Default().KeyForms();
  endpoint_.AddServiceAccount({"file@project.example.test",
                               forms.rsa_public_pem, TokenUri(),
                               internal::kCloudPlatformScope});
  auto const dir = TestPki::Create({});
  auto const path = dir->WriteFile(
      "key.json", ServiceAccountKey("file@project.example.test", TokenUri()));
  auto config = std::make_shared<internal::ServiceAccountConfig>(
      ServiceAccountKey("json@project.example.test", TokenUri()), path,
      ClientOptions().set<oauth2_internal::DisableSelfSignedJWTOption>(true));

  auto first = MakeDefaultRestClient(
      server_.tls_url(), ClientOptions().set<UnifiedCredentialsOption>(config));
  auto second = MakeDefaultRestClient(
      server_.tls_url(), ClientOptions().set<UnifiedCredentialsOption>(config));
  RestContext context;
  for (auto* client : {first.get(), first.get(), second.get()}) {
    auto r = client->Get(context, RestRequest("v1/resource"));
    ASSERT_TRUE(r.ok()) << r.status();
  }
  // One grant per client; the second call of the first client used its
  // cache. Every grant was for the file's account.
  auto const grants = endpoint_.Requests();
  ASSERT_EQ(grants.size(), 2U);
  for (auto const& g : grants) EXPECT_EQ(g.rejection, "");
  std::vector<std::string> seen;
  for (auto const& r : server_.Requests()) {
    if (r.path == "/v1/resource") seen.push_back(r.Header("authorization"));
  }
  EXPECT_THAT(seen, ElementsAre("Bearer " + FakeTokenEndpoint::TokenText(1),
                                "Bearer " + FakeTokenEndpoint::TokenText(1),
                                "Bearer " + FakeTokenEndpoint::TokenText(2)));
}

TEST_F(MappingLoopbackTest, LoggingOrderThroughTheCache) {
  auto const document = nlohmann::json{{"client_id", "client-1"},
                                       {"client_secret", "secret-1"},
                                       {"refresh_token", "refresh-1"},
                                       {"token_uri", TokenUri()}}
                            .dump();
  ScopedLog log;
  auto creds = MapCredentials(*MakeUserAccountCredentials(
      document, ClientOptions().set<LoggingComponentsOption>({"auth"})));
  EXPECT_THAT(DecoratorLines(log),
              ElementsAre("AllowedLocationsRequest(cached)",
                          "AllowedLocationsRequest(refresh)"));
  auto const now = std::chrono::system_clock::now();
  ASSERT_TRUE(creds->GetToken(now).ok());
  EXPECT_THAT(DecoratorLines(log),
              ElementsAre("GetToken(refresh)", "GetToken(cached)"));
  ASSERT_TRUE(creds->GetToken(now + seconds(10)).ok());
  EXPECT_THAT(DecoratorLines(log), ElementsAre("GetToken(cached)"));
}

TEST(AccessTokenGenerator, AsksTheMappedCredentials) {
  AccessToken const fixed{"fixed-token", kNow};
  oauth2::AccessTokenGeneratorImpl generator(
      MapCredentials(internal::AccessTokenConfig(fixed)));
  EXPECT_EQ(*generator.GetToken(), fixed);
  oauth2::AccessTokenGeneratorImpl failing(MapCredentials(
      internal::ErrorCredentialsConfig(Status(StatusCode::kAborted, "x"))));
  EXPECT_EQ(failing.GetToken().status().code(), StatusCode::kAborted);
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
