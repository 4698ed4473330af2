// External-account credentials: the configuration reader, the file and URL
// subject-token sources, and token exchanges against the fake service over
// loopback.
#include "cloud/internal/oauth2_external_account_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/credentials.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "testing/fake_service/auth/iam_credentials.h"
#include "testing/fake_service/auth/token_exchange.h"
#include "testing/http/http_test_server.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeIamCredentials;
using ::korvel::cloud::testing_util::FakeSubjectTokenServer;
using ::korvel::cloud::testing_util::FakeTokenExchange;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::TempKeyDir;
using ::testing::HasSubstr;
using std::chrono::seconds;

// A fixed time passed to GetToken lets expirations be compared exactly, without reading the real
// clock.
auto const kNow = std::chrono::system_clock::time_point(seconds(2000000));
// The part after pool1 matters: it supplies the slash that the audience pattern needs behind the
// pool id.
constexpr char kWorkload[] =
    "//iam.korvel.cloud/projects/p1/locations/global/workloadIdentityPools/"
    "pool1/providers/x";
constexpr char kWorkforce[] =
    "//iam.korvel.cloud/locations/global/workforcePools/wf1/providers/x";
constexpr char kJwtType[] = "urn:ietf:params:oauth:token-type:jwt";

// Builds a configuration with just the required fields. Tests add, replace or erase single keys on
// the result, so optional features stay off unless a test asks for them.
nlohmann::json Config(std::string const& token_url,
                      nlohmann::json credential_source,
                      std::string const& audience = kWorkload) {
  return nlohmann::json{{"type", "external_account"},
                        {"audience", audience},
                        {"subject_token_type", kJwtType},
                        {"token_url", token_url},
                        {"credential_source", std::move(credential_source)}};
}

// The requests go through the real curl client, so the loopback tests also cover how forms and
// headers are put on the wire.
HttpClientFactory CurlFactory() {
  return [](Options const& o) {
    return rest_internal::MakeDefaultRestClient(std::string(), o);
  };
}

TEST(ClassifyExternalAccountAudience, Patterns) {
  // The prefix shows that the pattern may match in the middle of the audience.
  auto wl = ClassifyExternalAccountAudience(std::string("prefix") + kWorkload);
  ASSERT_TRUE(std::holds_alternative<WorkloadIdentityPoolAudience>(wl));
  EXPECT_EQ(std::get<WorkloadIdentityPoolAudience>(wl).project, "p1");
  EXPECT_EQ(std::get<WorkloadIdentityPoolAudience>(wl).pool_id, "pool1");
  auto wf = ClassifyExternalAccountAudience(kWorkforce);
  ASSERT_TRUE(std::holds_alternative<WorkforcePoolAudience>(wf));
  EXPECT_EQ(std::get<WorkforcePoolAudience>(wf).pool_id, "wf1");
  // Each string breaks one thing: a letter where the host has a dot, one leading slash instead of
  // two, another host in front so that a single slash precedes the expected one, and no slash
  // after the pool id. All four must come out as unclassified, not as errors.
  for (auto const* other :
       {"//iamXkorvel.cloud/locations/global/workforcePools/wf1/",
        "/iam.korvel.cloud/locations/global/workforcePools/wf1/",
        "//evil.test/iam.korvel.cloud/locations/global/workforcePools/wf1/",
        "//iam.korvel.cloud/locations/global/workforcePools/wf1"}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        ClassifyExternalAccountAudience(other)));
  }
}

TEST(ParseExternalAccountConfiguration, Errors) {
  auto const file = nlohmann::json{{"file", "/x"}};
  // Both helpers start from a configuration that parses and change a single key, so a failure can
  // be traced to that key.
  auto with = [&](char const* key, nlohmann::json value) {
    auto c = Config("https://sts.test/v1/token", file);
    c[key] = std::move(value);
    return c.dump();
  };
  auto without = [&](char const* key) {
    auto c = Config("https://sts.test/v1/token", file);
    c.erase(key);
    return c.dump();
  };
  // The message is matched as a part of the real one. Faults inside credential_source share the
  // general "unknown subject token source" text, because the errors of the individual factories
  // are not passed on. The row with environment_id "aws1" and a url shows that such a source is
  // refused rather than read as a URL source.
  struct Case {
    std::string text;
    std::string message;
  } const cases[] = {
      {"{", "external account configuration was not a JSON object"},
      {"[]", "external account configuration was not a JSON object"},
      {with("type", "service_account"),
       "mismatched type (service_account) in external account configuration"},
      {without("audience"), "cannot find `audience` field in `credentials-file`"},
      {without("token_url"), "`token_url`"},
      {without("credential_source"),
       "missing `credential_source` field in external account configuration"},
      {with("credential_source", "x"),
       "`credential_source` field is not a JSON object in external account "
       "configuration"},
      {with("credential_source", nlohmann::json::object()),
       "unknown subject token source for external account"},
      {with("credential_source", {{"url", "https://x"}, {"headers", {{"Accept", 5}}}}),
       "unknown subject token source for external account"},
      {with("credential_source", {{"file", "/x"}, {"format", {{"type", "JSON"}}}}),
       "unknown subject token source for external account"},
      {with("credential_source", {{"environment_id", "aws1"}, {"url", "https://x"}}),
       "unknown subject token source for external account"},
      {with("credential_source",
            {{"environment_id", "aws1"},
             {"region_url", "http://169.254.169.254/latest/meta-data/placement/availability-zone"},
             {"url", "https://x.test/role"},
             {"regional_cred_verification_url", "https://sts.{region}.x"}}),
       "unknown subject token source for external account"},
      {with("workforce_pool_user_project", 5),
       "invalid type for `workforce_pool_user_project` field in `credentials-file`"},
      {with("service_account_impersonation_url", "no-colon/here"),
       "invalid service_account_impersonation_url; must conform to ZDR-3052"},
      {with("service_account_impersonation_url", 3),
       "`service_account_impersonation_url`"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ParseExternalAccountConfiguration(c.text, {});
    // The code is the same for every row; the fuzzer aborts on any other code from this parser.
    EXPECT_EQ(r.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(r.status().message(), HasSubstr(c.message));
  }
}

TEST(GetExternalAccountImpersonationConfiguration, Cases) {
  struct Case {
    nlohmann::json json;
    bool present;
    std::string name;
    std::int64_t lifetime;
  } const cases[] = {
      {nlohmann::json::object(), false, "", 0},
      {{{"service_account_impersonation", {{"token_lifetime_seconds", 7}}}},
       false, "", 0},
      {{{"service_account_impersonation_url",
         "https://x/v1/projects/-/serviceAccounts/sa@p.test:generateAccessToken"}},
       true, "sa@p.test", 3600},
      {{{"service_account_impersonation_url", "https://x/plain"}},
       true, "https", 3600},
      {{{"service_account_impersonation_url", "https://x/a:b"},
        {"service_account_impersonation", {{"token_lifetime_seconds", 7200}}}},
       true, "a", 7200},
      {{{"service_account_impersonation_url", "https://x/a:b"},
        {"service_account_impersonation", {{"token_lifetime_seconds", -5}}}},
       true, "a", -5},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json.dump());
    auto r = GetExternalAccountImpersonationConfiguration(c.json, {});
    ASSERT_TRUE(r.ok()) << r.status();
    ASSERT_EQ(r->has_value(), c.present);
    // An empty optional must not be dereferenced below.
    if (!c.present) continue;
    EXPECT_EQ((*r)->service_account, c.name);
    EXPECT_EQ((*r)->token_lifetime, c.lifetime);
  }
  // A number written as a string is not converted. The error names the nested object, so the
  // reader can tell this field from one at the top level.
  auto bad = GetExternalAccountImpersonationConfiguration(
      {{"service_account_impersonation_url", "https://x/a:b"},
       {"service_account_impersonation", {{"token_lifetime_seconds", "7200"}}}},
      {});
  EXPECT_THAT(bad.status().message(),
              HasSubstr("`credentials-file.service_account_impersonation`"));
}

TEST(ExternalAccountTokenSource, FileSources) {
  TempKeyDir dir;
  // The final newline is part of the expected token: plain text files are not trimmed.
  auto const text = dir.Write("text", "token-1\n");
  // One file serves three outcomes: "t" is a usable string, "n" has the wrong type and "x" does
  // not exist.
  auto const json = dir.Write("json", R"({"t": "token-2", "n": 5})");
  struct Case {
    nlohmann::json source;
    StatusCode code;
    std::string value;  // the token, or a part of the message
  } const cases[] = {
      {{{"file", text}}, StatusCode::kOk, "token-1\n"},
      {{{"file", json}, {"format", {{"type", "json"}, {"subject_token_field_name", "t"}}}},
       StatusCode::kOk, "token-2"},
      {{{"file", json}, {"format", {{"type", "json"}, {"subject_token_field_name", "n"}}}},
       StatusCode::kInvalidArgument,
       "invalid type for token field in JSON object loaded from `" + json +
           "`, with subject_token_field `n`"},
      {{{"file", json}, {"format", {{"type", "json"}, {"subject_token_field_name", "x"}}}},
       StatusCode::kInvalidArgument, "subject token field not found"},
      {{{"file", text}, {"format", {{"type", "json"}, {"subject_token_field_name", "t"}}}},
       StatusCode::kInvalidArgument, "parse error"},
      {{{"file", dir.path() + "/missing"}}, StatusCode::kInvalidArgument,
       "error reading subject token file"},
      {{{"file", dir.path()}}, StatusCode::kInvalidArgument,
       "error reading subject token file"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.source.dump());
    // Creating the source succeeds even for a missing file or a directory, because the file is
    // read when the source is called. Read failures therefore appear in the call below, not here.
    auto source = MakeExternalAccountTokenSourceFile(c.source, {});
    ASSERT_TRUE(source.ok()) << source.status();
    auto token = (*source)(CurlFactory(), Options{});
    ASSERT_EQ(token.status().code(), c.code) << token.status();
    if (token) {
      EXPECT_EQ(token->token, c.value);
    } else {
      EXPECT_THAT(token.status().message(), HasSubstr(c.value));
      // The metadata must name the kind of source, as the status code is the same for all these
      // failures.
      EXPECT_EQ(token.status().error_info().metadata().at(
                    "credentials_source.type"),
                "file");
    }
  }
  // Faults in the format description, unlike faults in the file, are found when the source is
  // created. A JSON format needs a field name, and the type is case-sensitive.
  auto missing_name = MakeExternalAccountTokenSourceFile(
      {{"file", text}, {"format", {{"type", "json"}}}}, {});
  EXPECT_THAT(missing_name.status().message(),
              HasSubstr("`credentials_source.format`"));
  auto upper = MakeExternalAccountTokenSourceFile(
      {{"file", text}, {"format", {{"type", "JSON"}}}}, {});
  EXPECT_EQ(upper.status().message(),
            "invalid file type <JSON> in `credentials_source`");
}

// One local server hosts both the token endpoint and the subject token endpoint. Its plain HTTP
// URLs are accepted because they are loopback ones; a later test shows plain HTTP to other hosts
// being refused.
class ExternalAccountLoopbackTest : public ::testing::Test {
 protected:
  ExternalAccountLoopbackTest() {
    exchange_.Mount(server_);
    subject_.Mount(server_);
  }
  std::string TokenUrl() const { return server_.plain_url() + "/v1/token"; }
  std::string SubjectUrl() const { return server_.plain_url() + "/subject"; }

  // Runs the whole path from JSON text to token. Parse errors and token errors come back through
  // the same result, so a test has to tell them apart by message or code.
  StatusOr<AccessToken> TokenFor(nlohmann::json const& config) {
    auto info = ParseExternalAccountConfiguration(config.dump(), {});
    if (!info) return std::move(info).status();
    ExternalAccountCredentials creds(*std::move(info), CurlFactory(), Options{});
    return creds.GetToken(kNow);
  }

  HttpTestServer server_;
  FakeTokenExchange exchange_;
  FakeSubjectTokenServer subject_;
};

TEST_F(ExternalAccountLoopbackTest, UrlSourcesAndTheExchangeForm) {
  // A null format means that the key is left out of the source altogether, which makes the answer
  // plain text.
  struct Case {
    std::string name;
    FakeSubjectTokenServer::Form form;
    nlohmann::json format;
  } const cases[] = {
      {"text", FakeSubjectTokenServer::Form::kText, nullptr},
      {"json", FakeSubjectTokenServer::Form::kJson,
       {{"type", "json"}, {"subject_token_field_name", "id_token"}}},
  };
  // The name is lower case here but "Metadata" in the configuration: header names do not depend on
  // case.
  subject_.RequireHeader("metadata", "True");
  exchange_.Expect(kWorkload, kJwtType, "subject-1");
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    subject_.Set(c.form, "subject-1");
    nlohmann::json source{{"url", SubjectUrl()},
                          {"headers", {{"Metadata", "True"}}}};
    if (!c.format.is_null()) source["format"] = c.format;
    auto config = Config(TokenUrl(), source);
    // The audience is a workload pool, so this project must not reach the exchange form.
    config["workforce_pool_user_project"] = "ignored-for-workload-pools";
    auto token = TokenFor(config);
    ASSERT_TRUE(token.ok()) << token.status();
    // The lifetime is added to the time given to GetToken: 2000000 + 3600 = 2003600 seconds.
    EXPECT_EQ(token->expiration, kNow + seconds(3600));
    EXPECT_EQ(exchange_.Requests().back().rejection, "");
  }
}

TEST_F(ExternalAccountLoopbackTest, WorkforceOptionsAreEscaped) {
  TempKeyDir dir;
  auto const file = dir.Write("token", "subject-2");
  // The space after the colon belongs to the expected text, because GetToken writes the outer
  // object by hand and takes just the quoted project from the JSON library.
  exchange_.Expect(kWorkforce, kJwtType, "subject-2",
                   R"({"userProject": "p\"1"})");
  auto config = Config(TokenUrl(), {{"file", file}}, kWorkforce);
  // The value is three characters: p, a double quote and 1. Pasted in unescaped, the quote would
  // end the JSON string early.
  config["workforce_pool_user_project"] = "p\"1";
  auto token = TokenFor(config);
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(exchange_.Requests().back().rejection, "");
}

TEST_F(ExternalAccountLoopbackTest, ExchangeAnswersAndErrors) {
  TempKeyDir dir;
  // The newline is sent as part of the token, so the expectation below includes it. It also sets
  // up the hint checked in the kDenied row.
  auto const file = dir.Write("token", "subject-3\n");
  exchange_.Expect(kWorkload, kJwtType, "subject-3\n");
  auto const config = Config(TokenUrl(), {{"file", file}});
  // The rows fail at successive checks on a good answer: first the token type, then the presence
  // of expires_in, then its type. No impersonation is configured, so expires_in is required. The
  // denied row is an HTTP error, and its message mentions the line end only because this token has
  // one.
  struct Case {
    FakeTokenExchange::Answer answer;
    std::string message;
  } const cases[] = {
      {FakeTokenExchange::Answer::kLowerBearer,
       "expected a Bearer access token in token exchange response"},
      {FakeTokenExchange::Answer::kNoExpiresIn, "`expires_in`"},
      {FakeTokenExchange::Answer::kFractionalExpiresIn,
       "invalid type for `expires_in` field in `token-exchange-response`"},
      {FakeTokenExchange::Answer::kDenied, "line end"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    exchange_.SetAnswer(c.answer);
    auto token = TokenFor(config);
    EXPECT_FALSE(token.ok());
    EXPECT_THAT(token.status().message(), HasSubstr(c.message));
    if (c.answer == FakeTokenExchange::Answer::kLowerBearer) {
      auto const& md = token.status().error_info().metadata();
      // "subject-3" has 9 characters and the newline makes 10. The token itself must not show up
      // in the metadata.
      EXPECT_EQ(md.at("subject_token"), "[censored] length=10");
      EXPECT_EQ(md.at("token_type"), "bearer");
    }
  }
  // The failure now comes from the subject token endpoint. GetToken passes that status on as it
  // is, so the metadata describes the source and not the exchange.
  subject_.Set(FakeSubjectTokenServer::Form::kForbidden, "");
  auto forbidden = TokenFor(Config(TokenUrl(), {{"url", SubjectUrl()}}));
  EXPECT_EQ(forbidden.status().code(), StatusCode::kPermissionDenied);
  auto const& md = forbidden.status().error_info().metadata();
  EXPECT_EQ(forbidden.status().error_info().reason(), "HTTP REQUEST");
  EXPECT_EQ(md.at("credentials_source.type"), "url");
  EXPECT_EQ(md.at("credentials_source.url.url"), SubjectUrl());
}

TEST_F(ExternalAccountLoopbackTest, UnsafeUrlsAreRefusedBeforeSending) {
  TempKeyDir dir;
  // The file is readable, so the URL is the one thing wrong in each configuration that uses it.
  auto const file = dir.Write("token", "subject");
  auto http_exchange = Config("http://sts.example.test/v1/token", {{"file", file}});
  EXPECT_THAT(TokenFor(http_exchange).status().message(), HasSubstr("token_url"));
  // The parser would replace a source's error with its general message, so seeing this field name
  // shows that the URL is refused when the source is called.
  auto http_subject =
      Config(TokenUrl(), {{"url", "http://subject.example.test/token"}});
  EXPECT_THAT(TokenFor(http_subject).status().message(),
              HasSubstr("credential_source.url"));
  // The token URL works here, so an exchange could take place if the impersonation URL were
  // checked too late; the empty request lists below rule that out.
  auto impersonation = Config(TokenUrl(), {{"file", file}});
  impersonation["service_account_impersonation_url"] =
      "http://iam.example.test/v1/sa:generateAccessToken";
  EXPECT_THAT(TokenFor(impersonation).status().message(),
              HasSubstr("service_account_impersonation_url"));
  EXPECT_TRUE(exchange_.Requests().empty());
  EXPECT_TRUE(subject_.Requests().empty());
}

// Covers the full chain from public credentials to an authorized request: subject token, exchange,
// impersonation, then a call to a resource.
TEST_F(ExternalAccountLoopbackTest, ImpersonationStepThroughMapping) {
  FakeIamCredentials iam;
  iam.Mount(server_);
  // The impersonation call must carry the token from the exchange, not the subject token.
  iam.SetExpectedBearer(FakeTokenExchange::TokenText(1));
  // The body is compared as compact text with its keys in alphabetical order, which is how the
  // JSON library writes an object. The lifetime is the configured 7200 with an "s" added.
  iam.SetExpectedBody(
      R"({"delegates":[],"lifetime":"7200s","scope":["https://auth.korvel.cloud/cloud-platform"]})");
  iam.SetExpireTime("2031-05-06T07:08:09Z");
  TempKeyDir dir;
  auto const file = dir.Write("token", "subject-4");
  exchange_.Expect(kWorkload, kJwtType, "subject-4");
  // An exchange answer without expires_in fails when there is no impersonation, but must be
  // accepted here, since the final expiration comes from the impersonation answer.
  exchange_.SetAnswer(FakeTokenExchange::Answer::kNoExpiresIn);
  auto config = Config(TokenUrl(), {{"file", file}});
  config["service_account_impersonation_url"] =
      server_.plain_url() +
      "/v1/projects/-/serviceAccounts/sa@p.test:generateAccessToken";
  config["service_account_impersonation"] = {{"token_lifetime_seconds", 7200}};

  server_.Route("GET", "/v2/resource", [](testing_util::HttpTestRequest const&) {
    return testing_util::HttpTestResponse::Json(200, "{}");
  });
  auto client = rest_internal::MakeDefaultRestClient(
      server_.plain_url(),
      Options{}.set<UnifiedCredentialsOption>(
          MakeExternalAccountCredentials(config.dump())));
  rest_internal::RestContext context;
  ASSERT_TRUE(client->Get(context, rest_internal::RestRequest("v2/resource")).ok());
  // The tokens are fetched before the resource request goes out, so that request is the last one.
  // It must carry the service account's token rather than the exchanged one.
  auto const requests = server_.Requests();
  EXPECT_EQ(requests.back().Header("authorization"),
            "Bearer " + FakeIamCredentials::TokenText("sa@p.test", 1));
  // One resource request leads to exactly one impersonation call.
  ASSERT_EQ(iam.Requests().size(), 1U);
  EXPECT_EQ(exchange_.Requests().back().rejection, "");
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
