// Application default credentials: where the file is looked for, how its
// kind is chosen, and the fallback to the metadata server.
#include "cloud/internal/oauth2_application_default_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cloud/internal/oauth2_authorized_user_credentials.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/oauth2_impersonate_service_account_credentials.h"
#include "cloud/internal/oauth2_service_account_credentials.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_environment.h"
#include "testing/pki/test_key_forms.h"
#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::TempKeyDir;
using ::korvel::cloud::testing_util::TestPki;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string AuthorizedUser() {
  return nlohmann::json{{"type", "authorized_user"},
                        {"client_id", "c"},
                        {"client_secret", "s"},
                        {"refresh_token", "r"}}
      .dump();
}

std::string ServiceAccount() {
  return nlohmann::json{
      {"type", "service_account"},
      {"client_email", "sa@p.test"},
      {"private_key", TestPki::Default().KeyForms().rsa_pkcs8_pem},
      {"private_key_id", "k"}}
      .dump();
}

std::string Impersonated(std::string const& source, std::string account,
                         std::vector<std::string> delegates = {}) {
  return nlohmann::json{
      {"type", "impersonated_service_account"},
      {"service_account_impersonation_url",
       "https://iam.test/v1/projects/-/serviceAccounts/" + account +
           ":generateAccessToken"},
      {"delegates", delegates},
      {"scopes", {"file-scope"}},
      {"source_credentials", nlohmann::json::parse(source)}}
      .dump();
}

enum class Kind { kAuthorizedUser, kServiceAccount, kImpersonated, kHalden };

Kind KindOf(Credentials const* c) {
  if (dynamic_cast<AuthorizedUserCredentials const*>(c)) {
    return Kind::kAuthorizedUser;
  }
  if (dynamic_cast<ServiceAccountCredentials const*>(c)) {
    return Kind::kServiceAccount;
  }
  if (dynamic_cast<ImpersonateServiceAccountCredentials const*>(c)) {
    return Kind::kImpersonated;
  }
  if (dynamic_cast<HaldenCredentials const*>(c)) return Kind::kHalden;
  ADD_FAILURE() << "unknown kind";
  return Kind::kHalden;
}

HttpClientFactory NoClient() {
  return [](Options const&) { return std::unique_ptr<rest_internal::RestClient>(); };
}

TEST(LoadDefaultCredentials, SearchOrder) {
  TempKeyDir dir;
  auto const var_file = dir.Write("var.json", AuthorizedUser());
  auto const override_file =
      dir.Write("override.json", Impersonated(AuthorizedUser(), "o@p.test"));
  auto const home = dir.path() + "/home";
  std::filesystem::create_directories(home + "/.config/kvtool");
  std::ofstream(home + "/.config/kvtool/application_default_credentials.json")
      << ServiceAccount();
  auto const missing = dir.path() + "/missing.json";

  std::optional<std::string> const vars[] = {std::nullopt, "", missing,
                                             var_file};
  std::optional<std::string> const overrides[] = {std::nullopt, "",
                                                  override_file};
  std::optional<std::string> const homes[] = {home, std::nullopt};
  for (auto const& var : vars) {
    for (auto const& over : overrides) {
      for (auto const& h : homes) {
        SCOPED_TRACE(var.value_or("<unset>") + " | " + over.value_or("<unset>") +
                     " | " + h.value_or("<unset>"));
        ScopedEnvironment e1("KORVEL_APPLICATION_CREDENTIALS", var);
        ScopedEnvironment e2("KORVEL_KVTOOL_ADC_PATH_OVERRIDE", over);
        ScopedEnvironment e3("HOME", h);
        auto creds = LoadDefaultCredentials(Options{}, NoClient());
        if (var == missing) {
          EXPECT_EQ(creds.status().code(), StatusCode::kUnknown);
          EXPECT_EQ(creds.status().message(),
                    "Cannot open credentials file " + missing);
          continue;
        }
        ASSERT_TRUE(creds.ok()) << creds.status();
        Kind expected = Kind::kHalden;
        if (var == var_file) {
          expected = Kind::kAuthorizedUser;
        } else if (over == override_file) {
          expected = Kind::kImpersonated;
        } else if (!over.has_value() && h.has_value()) {
          expected = Kind::kServiceAccount;
        }
        EXPECT_EQ(KindOf(creds->get()), expected);
      }
    }
  }
}

TEST(LoadDefaultCredentials, WellKnownPath) {
  {
    ScopedEnvironment home("HOME", "");
    EXPECT_EQ(WellKnownAdcFilePath(),
              "/.config/kvtool/application_default_credentials.json");
  }
  ScopedEnvironment home("HOME", std::nullopt);
  EXPECT_EQ(WellKnownAdcFilePath(), "");
}

TEST(LoadDefaultCredentials, DirectoryGivesTheOpenError) {
  TempKeyDir dir;
  ScopedEnvironment var("KORVEL_APPLICATION_CREDENTIALS", std::nullopt);
  ScopedEnvironment over("KORVEL_KVTOOL_ADC_PATH_OVERRIDE", dir.path());
  auto creds = LoadDefaultCredentials(Options{}, NoClient());
  EXPECT_EQ(creds.status().code(), StatusCode::kUnknown);
  EXPECT_EQ(creds.status().message(),
            "Cannot open credentials file " + dir.path());
}

TEST(LoadCredsFromString, TypeDispatch) {
  struct Case {
    std::string contents;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {"{}", StatusCode::kInvalidArgument,
       "Unsupported credential type (no type given) when reading Application "
       "Default Credentials file from f."},
      {R"({"type": "Service_Account"})", StatusCode::kInvalidArgument,
       "Unsupported credential type (Service_Account) when reading "
       "Application Default Credentials file from f."},
      {R"({"type": 7})", StatusCode::kInvalidArgument, "`type`"},
      {R"({"type": "authorized_user"})", StatusCode::kInvalidArgument, ""},
      {R"({"type": "external_account"})", StatusCode::kInvalidArgument,
       "cannot find `audience` field in `credentials-file`"},
      {R"({"type": "impersonated_service_account"})",
       StatusCode::kInvalidArgument,
       "Missing `service_account_impersonation_url` field on data from f"},
      {Impersonated(R"({"type": "nope"})", "a@p.test"),
       StatusCode::kInvalidArgument, "Unsupported credential type (nope)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.contents);
    auto r = LoadCredsFromString(c.contents, "f", Options{}, NoClient());
    EXPECT_EQ(r.status().code(), c.code);
    EXPECT_THAT(r.status().message(), HasSubstr(c.message));
  }
  auto ok = LoadCredsFromString(ServiceAccount(), "f", Options{}, NoClient());
  ASSERT_TRUE(ok.ok()) << ok.status();
  EXPECT_EQ(KindOf(ok->get()), Kind::kServiceAccount);
}

TEST(LoadCredsFromPath, NotJsonObjectTriesPkcs12) {
  TempKeyDir dir;
  auto const array = dir.Write("array.json", "[1, 2]");
  auto r = LoadCredsFromPath(array, Options{}, NoClient());
  EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(r.status().message(),
              StartsWith("Cannot open credentials file " + array +
                         ", it does not contain a JSON object, nor can be "
                         "parsed as a PKCS#12 file. "));
  auto const& forms = TestPki::Default().KeyForms();
  auto p12 = LoadCredsFromPath(forms.p12_modern_path, Options{}, NoClient());
  ASSERT_TRUE(p12.ok()) << p12.status();
  EXPECT_EQ(KindOf(p12->get()), Kind::kServiceAccount);
  auto wrong = LoadCredsFromPath(
      forms.p12_modern_path,
      Options{}.set<ServiceAccountP12PasswordOption>("not the password"),
      NoClient());
  EXPECT_EQ(wrong.status().code(), StatusCode::kInvalidArgument);
}

TEST(LoadCredsFromString, ImpersonationLevelsDelegatesAndDepth) {
  auto fake = std::make_shared<FakeRestClient>();
  auto factory = [fake](Options const&) { return fake->Handle(); };
  auto const inner =
      Impersonated(R"({"type": "authorized_user", "client_id": "c", "client_secret": "s", "refresh_token": "r", "token_uri": "https://oauth2.example.test/token"})",
                   "inner@p.test", {"file-d1", "file-d2"});
  auto const outer = Impersonated(inner, "outer@p.test", {"outer-d"});
  auto creds = LoadCredsFromString(
      outer, "f", Options{}.set<DelegatesOption>({"opt-d"}), factory);
  ASSERT_TRUE(creds.ok()) << creds.status();
  fake->Answer(200, R"({"access_token": "user", "expires_in": 3600, "token_type": "Bearer"})")
      .Answer(200, R"({"accessToken": "inner-token", "expireTime": "2030-01-01T00:00:00Z"})")
      .Answer(200, R"({"accessToken": "outer-token", "expireTime": "2030-01-01T00:00:00Z"})");
  auto token = (*creds)->GetToken(std::chrono::system_clock::now());
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->token, "outer-token");
  auto const requests = fake->requests();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_THAT(requests[1].url, HasSubstr("/inner@p.test:generateAccessToken"));
  EXPECT_THAT(requests[1].headers.at("authorization"), ElementsAre("Bearer user"));
  EXPECT_THAT(requests[2].url, HasSubstr("/outer@p.test:generateAccessToken"));
  EXPECT_THAT(requests[2].headers.at("authorization"),
              ElementsAre("Bearer inner-token"));
  // Options' delegates first, then the file's; the file's scopes only
  // when the options hold none.
  EXPECT_EQ(nlohmann::json::parse(requests[2].payload)["delegates"],
            nlohmann::json({"opt-d", "outer-d"}));
  EXPECT_EQ(nlohmann::json::parse(requests[1].payload)["delegates"],
            nlohmann::json({"opt-d", "file-d1", "file-d2"}));

  auto deep = AuthorizedUser();
  for (int i = 0; i != kMaxImpersonationDepth; ++i) {
    deep = Impersonated(deep, "l" + std::to_string(i) + "@p.test");
  }
  EXPECT_TRUE(LoadCredsFromString(deep, "f", Options{}, NoClient()).ok());
  deep = Impersonated(deep, "one-more@p.test");
  auto refused = LoadCredsFromString(deep, "f", Options{}, NoClient());
  EXPECT_EQ(refused.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(refused.status().message(), HasSubstr("Too many nested"));
}

TEST(MapCredentials, DefaultCredentialsErrorIsPlain) {
  ScopedEnvironment var("KORVEL_APPLICATION_CREDENTIALS", "/nonexistent/adc.json");
  auto creds = rest_internal::MapCredentials(*MakeKorvelDefaultCredentials());
  EXPECT_EQ(creds->GetToken(std::chrono::system_clock::now()).status().code(),
            StatusCode::kUnknown);
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
