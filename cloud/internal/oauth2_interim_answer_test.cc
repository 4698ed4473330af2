// A token request answered with a final 1xx status fails with UNKNOWN
// "Unexpected HTTP status code", for every credential kind that asks an
// HTTP endpoint for its token, and never hands an OK status to a
// `StatusOr`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/oauth2_authorized_user_credentials.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/oauth2_service_account_credentials.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_environment.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::TestRsaKey;
using ::testing::HasSubstr;

// Every request (a metadata server is asked for its account first) gets
// `status`.
HttpClientFactory AnswerEverything(int status) {
  auto fake = std::make_shared<FakeRestClient>();
  for (int i = 0; i != 8; ++i) fake->Answer(status, R"({"access_token": "t"})");
  return [fake](Options const&) { return fake->Handle(); };
}

using MakeCredentials = std::function<std::shared_ptr<Credentials>(
    HttpClientFactory)>;

std::shared_ptr<Credentials> AuthorizedUser(HttpClientFactory factory) {
  auto info = ParseAuthorizedUserCredentials(
      nlohmann::json{{"type", "authorized_user"},
                     {"client_id", "c"},
                     {"client_secret", "s"},
                     {"refresh_token", "r"}}
          .dump(),
      "test", "https://oauth2.example.test/token");
  EXPECT_TRUE(info.ok()) << info.status();
  return std::make_shared<AuthorizedUserCredentials>(*info, Options{},
                                                      std::move(factory));
}

std::shared_ptr<Credentials> ServiceAccount(HttpClientFactory factory) {
  auto info = ParseServiceAccountCredentials(
      nlohmann::json{{"type", "service_account"},
                     {"client_email", "sa@project.example.test"},
                     {"private_key", TestRsaKey().private_pem},
                     {"private_key_id", "k"},
                     {"token_uri", "https://oauth2.example.test/token"}}
          .dump(),
      "test", internal::kOAuth2TokenEndpoint);
  EXPECT_TRUE(info.ok()) << info.status();
  // The token endpoint is asked instead of signing a token locally.
  return std::make_shared<ServiceAccountCredentials>(
      *info, Options{}.set<DisableSelfSignedJWTOption>(true),
      std::move(factory));
}

std::shared_ptr<Credentials> Halden(HttpClientFactory factory) {
  return std::make_shared<HaldenCredentials>(Options{}, std::move(factory));
}

TEST(InterimAnswerTest, FinalOneHundredsAreUnexpected) {
  ScopedEnvironment root("KVX_METADATA_ROOT", "md.test:8080");
  struct Kind {
    char const* name;
    MakeCredentials make;
  } const kinds[] = {
      {"authorized user", AuthorizedUser},
      {"service account", ServiceAccount},
      {"metadata server", Halden},
  };
  for (auto const& kind : kinds) {
    for (int status : {100, 103, 199}) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(status));
      auto credentials = kind.make(AnswerEverything(status));
      StatusOr<AccessToken> token;
      ASSERT_NO_THROW(token =
                          credentials->GetToken(std::chrono::system_clock::now()));
      ASSERT_FALSE(token.ok());
      EXPECT_EQ(token.status().code(), StatusCode::kUnknown);
      EXPECT_THAT(token.status().message(),
                  HasSubstr("Unexpected HTTP status code: " +
                            std::to_string(status)));
    }
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
