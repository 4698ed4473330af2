/*
 * Checks which kind of token the credentials produce, what the signed JWTs contain, and how each
 * loader succeeds or fails. The tests use a fixed RSA test key and pass their own time points, so
 * claims and expirations can be compared exactly. HTTP posts go to a fake token endpoint held by
 * the fixture, which also notes each target address; an empty list shows that nothing was sent.
 * Decode takes a JWT apart and verifies its signature with the public half of the same key.
 */
#include "cloud/internal/oauth2_service_account_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/str_split.h"
#include "cloud/credentials.h"
#include "cloud/internal/base64_transforms.h"
#include "cloud/internal/crypto/parse_service_account_p12_file.h"
#include "cloud/internal/deployment_constants.h"
#include "testing/client/handler_rest_client.h"
#include "testing/client/scoped_environment.h"
#include "testing/pki/test_key_forms.h"
#include "testing/fake_service/auth/token_endpoint.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeTokenEndpoint;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::MakeHandlerClientFactory;
using ::korvel::cloud::testing_util::MakeP12File;
using ::korvel::cloud::testing_util::P12FileSpec;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::TempKeyDir;
using ::korvel::cloud::testing_util::TestEcP256Key;
using ::korvel::cloud::testing_util::TestRsaKey;
using ::korvel::cloud::testing_util::VerifySha256Signature;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::StartsWith;
using json = nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
using TimePoint = std::chrono::system_clock::time_point;

constexpr char kSelfSignedVariable[] =
    "KORVEL_CLOUD_CPP_EXPERIMENTAL_DISABLE_SELF_SIGNED_JWT";
constexpr char kTokenUri[] = "https://oauth2.example.test/token";

// The key states no universe_domain, so records parsed from it carry the default one, which
// UseOAuth needs to reach its later rules.
json KeyJson() {
  return json{{"type", "service_account"},
              {"client_email", "sa@project.example.test"},
              {"private_key", TestRsaKey().private_pem},
              {"private_key_id", "key-id-1"},
              {"token_uri", kTokenUri},
              {"project_id", "the-project"}};
}

// Goes through the real parser, so that the records have the same defaults as loaded keys. A
// function that returns a value cannot use ASSERT_TRUE, hence the EXPECT before the dereference.
ServiceAccountCredentialsInfo KeyInfo() {
  auto info = ParseServiceAccountCredentials(KeyJson().dump(), "memory",
                                             internal::kOAuth2TokenEndpoint);
  EXPECT_TRUE(info.ok()) << info.status();
  return *info;
}

struct DecodedJwt {
  json header;
  json claims;
  bool verified = false;
};

// The signature covers the encoded header and claims with the dot between them, so the check uses
// the parts as they came and not the parsed JSON. Parsing is told not to throw; a bad part becomes
// a discarded value that fails the later comparisons.
DecodedJwt Decode(std::string const& jwt) {
  std::vector<std::string> parts = absl::StrSplit(jwt, '.');
  EXPECT_EQ(parts.size(), 3u);
  DecodedJwt d;
  // EXPECT_EQ does not stop the function, so this return keeps the indexing below in range;
  // verified stays false.
  if (parts.size() != 3) return d;
  auto text = [](std::string const& p) {
    auto bytes = internal::UrlsafeBase64Decode(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  };
  d.header = json::parse(text(parts[0]), nullptr, false);
  d.claims = json::parse(text(parts[1]), nullptr, false);
  d.verified = VerifySha256Signature(TestRsaKey().public_pem,
                                     parts[0] + "." + parts[1],
                                     text(parts[2]));
  return d;
}

class ServiceAccountCredentialsTest : public ::testing::Test {
 protected:
  ServiceAccountCredentialsTest() {
    // Makes the account of KeyJson known to the fake endpoint, with its public key, token address
    // and scope. Tests with another account, such as the PKCS#12 one, add their own.
    endpoint_.AddServiceAccount({"sa@project.example.test",
                                 TestRsaKey().public_pem, kTokenUri,
                                 internal::kCloudPlatformScope});
  }

  // The handler captures this, so credentials made with it must not post after the fixture is
  // gone.
  HttpClientFactory Factory() {
    return MakeHandlerClientFactory(
        [this](HttpTestRequest const& r) {
          targets_.push_back(r.target);
          return endpoint_.Handle(r);
        });
  }

  // Keeps a variable set on the test machine from changing what UseOAuth returns.
  ScopedEnvironment env_{kSelfSignedVariable, std::nullopt};
  FakeTokenEndpoint endpoint_;
  std::vector<std::string> targets_;
};

// Some rows pair rules that pull in opposite directions to pin their order: with another universe
// the variable loses and the option wins.
TEST_F(ServiceAccountCredentialsTest, UseOAuthRules) {
  auto p12 = KeyInfo();
  p12.private_key_id = P12PrivateKeyIdMarker();
  auto no_self_signed = KeyInfo();
  no_self_signed.enable_self_signed_jwt = false;
  auto other_universe = KeyInfo();
  other_universe.universe_domain = "other.example.test";
  // The value is false, yet the rows that use it expect OAuth, because only the option's presence
  // is tested.
  auto const disable = Options{}.set<DisableSelfSignedJWTOption>(false);

  struct Case {
    std::string name;
    ServiceAccountCredentialsInfo info;
    Options options;
    bool variable;
    bool oauth;
  } const cases[] = {
      {"json key", KeyInfo(), Options{}, false, false},
      {"json key, variable", KeyInfo(), Options{}, true, true},
      {"json key, option", KeyInfo(), disable, false, true},
      {"other universe, variable", other_universe, Options{}, true, false},
      {"other universe, option", other_universe, disable, false, true},
      {"p12 marker", p12, Options{}, false, true},
      {"self-signed disabled", no_self_signed, Options{}, false, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop and overrides the fixture's setting; nullopt leaves the
    // variable unset.
    ScopedEnvironment env(kSelfSignedVariable,
                          c.variable ? std::optional<std::string>("")
                                     : std::nullopt);
    ServiceAccountCredentials creds(c.info, c.options, Factory());
    EXPECT_EQ(creds.UseOAuth(), c.oauth);
  }
}

TEST_F(ServiceAccountCredentialsTest, SelfSignedJwt) {
  // The 0.9 s makes the truncation visible: iat is 100 and exp 3700, while the token's expiration
  // keeps the fraction at 3700.9 s.
  auto const tp = TimePoint(milliseconds(100900));
  ServiceAccountCredentials creds(KeyInfo(), Options{}, Factory());
  auto token = creds.GetToken(tp);
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->expiration, tp + seconds(3600));
  EXPECT_TRUE(targets_.empty());

  auto const jwt = Decode(token->token);
  EXPECT_TRUE(jwt.verified);
  EXPECT_EQ(jwt.header, (json{{"alg", "RS256"}, {"kid", "key-id-1"},
                              {"typ", "JWT"}}));
  // Compares the whole object, so an extra claim such as aud would fail the test as well.
  EXPECT_EQ(jwt.claims,
            (json{{"exp", 3700},
                  {"iat", 100},
                  {"iss", "sa@project.example.test"},
                  {"scope", internal::kCloudPlatformScope},
                  {"sub", "sa@project.example.test"}}));

  // Scopes in ascending order; an empty set means the cloud-platform scope.
  auto scoped = KeyInfo();
  scoped.scopes = std::set<std::string>{"s2", "s1"};
  EXPECT_EQ(Decode(*MakeSelfSignedJWT(scoped, tp)).claims["scope"], "s1 s2");
  scoped.scopes = std::set<std::string>{};
  EXPECT_EQ(Decode(*MakeSelfSignedJWT(scoped, tp)).claims["scope"],
            internal::kCloudPlatformScope);
  // The header always names the key id, even an empty one.
  scoped.private_key_id.clear();
  EXPECT_EQ(Decode(*MakeSelfSignedJWT(scoped, tp)).header["kid"], "");
}

// Works on the claim texts before signing, where the differences from the self-signed JWT show:
// aud is present, an empty key id drops kid, and an empty scope set is kept as it is.
TEST_F(ServiceAccountCredentialsTest, AssertionClaims) {
  auto info = KeyInfo();
  info.private_key_id.clear();
  info.scopes = std::set<std::string>{};
  // A default time point is the epoch, which gives iat 0 and exp 0 + 3600.
  auto components = AssertionComponentsFromInfo(info, TimePoint());
  EXPECT_EQ(json::parse(components.first),
            (json{{"alg", "RS256"}, {"typ", "JWT"}}));
  EXPECT_EQ(json::parse(components.second),
            (json{{"aud", kTokenUri},
                  {"exp", 3600},
                  {"iat", 0},
                  {"iss", "sa@project.example.test"},
                  {"scope", ""}}));

  info.private_key_id = P12PrivateKeyIdMarker();
  // No set at all, unlike an empty one, selects the cloud-platform scope.
  info.scopes.reset();
  // Only a subject brings in sub; the comparison above shows the claims without it.
  info.subject = "user@example.test";
  components = AssertionComponentsFromInfo(info, TimePoint(milliseconds(100900)));
  EXPECT_EQ(json::parse(components.first)["kid"], "--unknown--");
  auto const claims = json::parse(components.second);
  EXPECT_EQ(claims["scope"], internal::kCloudPlatformScope);
  EXPECT_EQ(claims["sub"], "user@example.test");
  EXPECT_EQ(claims["iat"], 100);
  EXPECT_EQ(claims["exp"], 3700);
  // Compact text with members in ascending order.
  EXPECT_THAT(components.second, StartsWith(R"({"aud":")"));
}

// Runs the grant from GetToken to the parsed answer and then changes one thing at a time: the
// address, the endpoint's answer and the scheme.
TEST_F(ServiceAccountCredentialsTest, JwtBearerGrant) {
  auto const tp = TimePoint(seconds(1000000));
  ServiceAccountCredentials creds(
      KeyInfo(), Options{}.set<DisableSelfSignedJWTOption>(true), Factory());
  auto token = creds.GetToken(tp);
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->token, FakeTokenEndpoint::TokenText(1));
  EXPECT_EQ(token->expiration, tp + seconds(3600));
  EXPECT_THAT(targets_, ElementsAre(kTokenUri));
  auto const requests = endpoint_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rejection, "");
  ASSERT_EQ(requests[0].form.size(), 2u);
  EXPECT_THAT(requests[0].form[0],
              Pair("grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"));
  EXPECT_EQ(requests[0].form[1].first, "assertion");

  // A caller's token endpoint wins for the post; "aud" stays the key's.
  ServiceAccountCredentials redirected(
      KeyInfo(),
      Options{}
          .set<DisableSelfSignedJWTOption>(true)
          .set<ServiceAccountCredentialsTokenUriOption>(
              "http://127.0.0.1:1/other"),
      Factory());
  // The loopback address passes the endpoint check despite plain http, and the fixture's handler
  // answers in place of a server. Success also shows that the fake endpoint accepts an assertion
  // whose aud differs from the address posted to.
  EXPECT_TRUE(redirected.GetToken(tp).ok());
  EXPECT_EQ(targets_.back(), "http://127.0.0.1:1/other");

  // Answers: a missing "token_type" is the fixed text; HTTP errors map.
  endpoint_.SetAnswer(FakeTokenEndpoint::Answer::kNoTokenType);
  auto missing = creds.GetToken(tp);
  EXPECT_EQ(missing.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(missing.status().message(),
              StartsWith("Could not find all required fields"));
  endpoint_.SetAnswer(FakeTokenEndpoint::Answer::kBadRequest);
  auto refused = creds.GetToken(tp);
  EXPECT_EQ(refused.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(refused.status().message(), HasSubstr("refused as scripted"));

  // A plain-http endpoint of another host is refused before sending.
  targets_.clear();
  ServiceAccountCredentials plain(
      KeyInfo(),
      Options{}
          .set<DisableSelfSignedJWTOption>(true)
          .set<ServiceAccountCredentialsTokenUriOption>(
              "http://oauth2.example.test/token"),
      Factory());
  auto insecure = plain.GetToken(tp);
  EXPECT_EQ(insecure.status().code(), StatusCode::kInvalidArgument);
  // The message blames the option because this address differs from the key's token_uri.
  EXPECT_THAT(insecure.status().message(),
              HasSubstr("ServiceAccountCredentialsTokenUriOption"));
  // Holds only because the list was cleared after the earlier posts.
  EXPECT_TRUE(targets_.empty());
}

TEST_F(ServiceAccountCredentialsTest, AccessorsAndSignBlob) {
  ServiceAccountCredentials creds(KeyInfo(), Options{}, Factory());
  EXPECT_EQ(creds.AccountEmail(), "sa@project.example.test");
  EXPECT_EQ(creds.KeyId(), "key-id-1");
  EXPECT_EQ(*creds.project_id(), "the-project");
  // KeyJson does not state it; the parser filled in the default.
  EXPECT_EQ(*creds.universe_domain(), internal::kDefaultUniverseDomain);

  for (auto const& account :
       {std::optional<std::string>(),
        std::optional<std::string>("sa@project.example.test")}) {
    auto signature = creds.SignBlob(account, "blob");
    ASSERT_TRUE(signature.ok()) << signature.status();
    EXPECT_TRUE(
        VerifySha256Signature(TestRsaKey().public_pem, "blob", *signature));
  }
  auto other = creds.SignBlob(std::string("other@example.test"), "blob");
  EXPECT_EQ(other.status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(other.status().message(),
            "The current_credentials cannot sign blobs for other@example.test");

  // The fields are reset on the record, since parsing would fill in the default universe again.
  auto bare = KeyInfo();
  bare.universe_domain.reset();
  bare.project_id.reset();
  ServiceAccountCredentials no_facts(bare, Options{}, Factory());
  EXPECT_EQ(no_facts.universe_domain().status(),
            Status(StatusCode::kNotFound,
                   "universe_domain is not present in the credentials"));
  EXPECT_EQ(no_facts.project_id().status(),
            Status(StatusCode::kNotFound,
                   "project_id is not present in the credentials"));
}

// Takes each loader through a key it accepts and at least one input it refuses, then tries the
// combined loader with both file kinds and a missing path.
TEST_F(ServiceAccountCredentialsTest, EntryPoints) {
  TempKeyDir dir;
  auto const json_path = dir.Write("key.json", KeyJson().dump());
  auto const p12_path = dir.Write("key.p12", MakeP12File(P12FileSpec{}));
  auto const missing = dir.path() + "/missing";
  auto bad_key = KeyJson();
  // A well-formed private key of the wrong type: the parser only wants non-empty text, so
  // ValidateSigningKey is what rejects it.
  bad_key["private_key"] = TestEcP256Key().private_pem;

  auto from_contents = CreateServiceAccountCredentialsFromJsonContents(
      KeyJson().dump(), Options{}, Factory());
  ASSERT_TRUE(from_contents.ok()) << from_contents.status();
  EXPECT_EQ((*from_contents)->AccountEmail(), "sa@project.example.test");

  auto unusable = CreateServiceAccountCredentialsFromJsonContents(
      bad_key.dump(), Options{}, Factory());
  EXPECT_THAT(unusable.status().message(),
              StartsWith("Invalid ServiceAccountCredentials - not an RSA key"));
  auto empty = CreateServiceAccountCredentialsFromJsonContents(
      "", Options{}, Factory());
  EXPECT_THAT(empty.status().message(), HasSubstr("memory"));

  auto from_json = CreateServiceAccountCredentialsFromJsonFilePath(
      json_path, Options{}, Factory());
  ASSERT_TRUE(from_json.ok()) << from_json.status();
  auto no_json = CreateServiceAccountCredentialsFromJsonFilePath(
      missing, Options{}, Factory());
  EXPECT_EQ(no_json.status().code(), StatusCode::kUnknown);
  EXPECT_EQ(no_json.status().message(),
            "Cannot open credentials file " + missing);

  auto from_p12 = CreateServiceAccountCredentialsFromP12FilePath(
      p12_path, Options{}, Factory());
  ASSERT_TRUE(from_p12.ok()) << from_p12.status();
  EXPECT_EQ((*from_p12)->AccountEmail(), "123456789012345678901");
  EXPECT_EQ((*from_p12)->KeyId(), "--unknown--");
  // Nothing in the PKCS#12 path supplies a default universe, unlike the JSON parser.
  EXPECT_EQ((*from_p12)->universe_domain().status().code(),
            StatusCode::kNotFound);

  // The password comes from its option.
  P12FileSpec other_password;
  other_password.password = "secret-words";
  auto const other_path = dir.Write("other.p12", MakeP12File(other_password));
  // The same file is opened twice, first without and then with its password, so the option alone
  // makes the difference.
  EXPECT_FALSE(CreateServiceAccountCredentialsFromP12FilePath(
                   other_path, Options{}, Factory())
                   .ok());
  EXPECT_TRUE(CreateServiceAccountCredentialsFromP12FilePath(
                  other_path,
                  Options{}.set<ServiceAccountP12PasswordOption>(
                      "secret-words"),
                  Factory())
                  .ok());

  EXPECT_EQ((*CreateServiceAccountCredentialsFromFilePath(json_path, Options{},
                                                          Factory()))
                ->KeyId(),
            "key-id-1");
  // The JSON attempt on this file fails first; the marker as key id shows that the PKCS#12 loader
  // made the result.
  EXPECT_EQ((*CreateServiceAccountCredentialsFromFilePath(p12_path, Options{},
                                                          Factory()))
                ->KeyId(),
            "--unknown--");
  // Both attempts fail, and the message is that of the second one.
  auto neither = CreateServiceAccountCredentialsFromFilePath(
      missing, Options{}, Factory());
  EXPECT_EQ(neither.status().message(),
            "Cannot open PKCS#12 file (" + missing + ")");
}

// No option or variable is set, so the marker in the key id is what sends GetToken to the
// endpoint.
TEST_F(ServiceAccountCredentialsTest, P12KeyUsesTheGrant) {
  TempKeyDir dir;
  auto const p12_path = dir.Write("key.p12", MakeP12File(P12FileSpec{}));
  // The record's token address is the default endpoint rather than kTokenUri, and its account is
  // the one a default P12FileSpec yields; the fake endpoint must know this pair to accept the
  // assertion.
  endpoint_.AddServiceAccount({"123456789012345678901",
                               TestRsaKey().public_pem,
                               internal::kOAuth2TokenEndpoint,
                               internal::kCloudPlatformScope});
  auto creds = CreateServiceAccountCredentialsFromP12FilePath(
      p12_path, Options{}, Factory());
  ASSERT_TRUE(creds.ok()) << creds.status();
  auto token = (*creds)->GetToken(TimePoint(seconds(5000)));
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_THAT(targets_, ElementsAre(internal::kOAuth2TokenEndpoint));
  EXPECT_EQ(endpoint_.Requests().back().rejection, "");
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
