// Authorized-user and service-account tokens from the fake token endpoint
// through the libcurl client, over loopback http and over TLS with the test
// CA.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/credentials.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_authorized_user_credentials.h"
#include "cloud/internal/oauth2_service_account_credentials.h"
#include "cloud/internal/deployment_constants.h"
#include "testing/client/scoped_environment.h"
#include "testing/fake_service/auth/token_endpoint.h"
#include "testing/http/http_test_server.h"
#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeTokenEndpoint;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::TestPki;
using ::testing::ElementsAre;
using ::testing::Pair;
using std::chrono::seconds;

auto const kNow = std::chrono::system_clock::time_point(seconds(2000000));

HttpClientFactory CurlFactory() {
  return [](Options const& options) {
    return rest_internal::MakeDefaultRestClient(std::string(), options);
  };
}

class TokenEndpointLoopbackTest : public ::testing::Test {
 protected:
  TokenEndpointLoopbackTest() {
    endpoint_.AddUserAccount({"client-1", "secret-1", "refresh-1"});
    endpoint_.Mount(server_);
  }

  // The client options: the test CA for TLS, nothing else.
  Options ClientOptions() const {
    return Options{}.set<CARootsFilePathOption>(
        server_.pki().ca().certificate_path);
  }

  ScopedEnvironment self_signed_{
      "KORVEL_CLOUD_CPP_EXPERIMENTAL_DISABLE_SELF_SIGNED_JWT", std::nullopt};
  HttpTestServer server_;
  FakeTokenEndpoint endpoint_;
};

TEST_F(TokenEndpointLoopbackTest, AuthorizedUser) {
  for (auto const& base : {server_.plain_url(), server_.tls_url()}) {
    SCOPED_TRACE(base);
    auto const document =
        nlohmann::json{{"client_id", "client-1"},
                       {"client_secret", "secret-1"},
                       {"refresh_token", "refresh-1"},
                       {"token_uri", base + "/token"}}
            .dump();
    auto info = ParseAuthorizedUserCredentials(document, "test",
                                               internal::kOAuth2TokenEndpoint);
    ASSERT_TRUE(info.ok()) << info.status();
    AuthorizedUserCredentials creds(*info, ClientOptions(), CurlFactory());
    auto token = creds.GetToken(kNow);
    ASSERT_TRUE(token.ok()) << token.status();
    EXPECT_EQ(token->expiration, kNow + seconds(3600));

    auto const recorded = server_.Requests().back();
    EXPECT_EQ(recorded.tls, base == server_.tls_url());
    EXPECT_EQ(recorded.path, "/token");
    EXPECT_THAT(recorded.HeaderValues("content-type"),
                ElementsAre("application/x-www-form-urlencoded"));
    EXPECT_FALSE(recorded.HasHeader("authorization"));
    EXPECT_THAT(endpoint_.Requests().back().form,
                ElementsAre(Pair("grant_type", "refresh_token"),
                            Pair("client_id", "client-1"),
                            Pair("client_secret", "secret-1"),
                            Pair("refresh_token", "refresh-1")));
    EXPECT_EQ(endpoint_.Requests().back().rejection, "");
  }
}

TEST_F(TokenEndpointLoopbackTest, AuthorizedUserErrorsFromTheServer) {
  auto const document = nlohmann::json{{"client_id", "client-1"},
                                       {"client_secret", "wrong"},
                                       {"refresh_token", "refresh-1"},
                                       {"token_uri", server_.tls_url() + "/token"}}
                            .dump();
  auto info = ParseAuthorizedUserCredentials(document, "test",
                                             internal::kOAuth2TokenEndpoint);
  ASSERT_TRUE(info.ok());
  AuthorizedUserCredentials creds(*info, ClientOptions(), CurlFactory());
  auto token = creds.GetToken(kNow);
  EXPECT_EQ(token.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(token.status().message(),
              ::testing::HasSubstr("unknown client or refresh token"));
}

TEST_F(TokenEndpointLoopbackTest, ServiceAccountJwtBearer) {
  auto const& forms = TestPki::Default().KeyForms();
  for (auto const& base : {server_.plain_url(), server_.tls_url()}) {
    SCOPED_TRACE(base);
    auto const token_uri = base + "/token";
    endpoint_.AddServiceAccount({"sa@project.example.test",
                                 forms.rsa_public_pem, token_uri,
                                 internal::kCloudPlatformScope});
    auto const key = nlohmann::json{{"type", "service_account"},
                                    {"client_email", "sa@project.example.test"},
                                    {"private_key", forms.rsa_pkcs8_pem},
                                    {"private_key_id", "kid-1"},
                                    {"token_uri", token_uri}}
                         .dump();
    auto creds = CreateServiceAccountCredentialsFromJsonContents(
        key, ClientOptions().set<DisableSelfSignedJWTOption>(true),
        CurlFactory());
    ASSERT_TRUE(creds.ok()) << creds.status();
    auto token = (*creds)->GetToken(kNow);
    ASSERT_TRUE(token.ok()) << token.status();
    EXPECT_EQ(token->expiration, kNow + seconds(3600));
    EXPECT_EQ(endpoint_.Requests().back().rejection, "");
    EXPECT_EQ(server_.Requests().back().tls, base == server_.tls_url());
  }
}

TEST_F(TokenEndpointLoopbackTest, ServiceAccountP12KeyOverTls) {
  auto const& forms = TestPki::Default().KeyForms();
  auto const token_uri = server_.tls_url() + "/token";
  endpoint_.AddServiceAccount({forms.service_account_id, forms.rsa_public_pem,
                               internal::kOAuth2TokenEndpoint,
                               internal::kCloudPlatformScope});
  // The key's endpoint is the default one; the caller sends the grant to
  // the fake, and "aud" stays the key's.
  auto creds = CreateServiceAccountCredentialsFromP12FilePath(
      forms.p12_legacy_path,
      ClientOptions().set<ServiceAccountCredentialsTokenUriOption>(token_uri),
      CurlFactory());
  ASSERT_TRUE(creds.ok()) << creds.status();
  auto token = (*creds)->GetToken(kNow);
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(endpoint_.Requests().back().rejection, "");
}

TEST_F(TokenEndpointLoopbackTest, UntrustedServerIsAnError) {
  auto other = TestPki::Create({});
  auto const document = nlohmann::json{{"client_id", "client-1"},
                                       {"client_secret", "secret-1"},
                                       {"refresh_token", "refresh-1"},
                                       {"token_uri", server_.tls_url() + "/token"}}
                            .dump();
  auto info = ParseAuthorizedUserCredentials(document, "test",
                                             internal::kOAuth2TokenEndpoint);
  ASSERT_TRUE(info.ok());
  AuthorizedUserCredentials creds(
      *info,
      Options{}.set<CARootsFilePathOption>(other->ca().certificate_path),
      CurlFactory());
  EXPECT_FALSE(creds.GetToken(kNow).ok());
  EXPECT_TRUE(endpoint_.Requests().empty());
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
