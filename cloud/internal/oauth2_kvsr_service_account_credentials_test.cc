/*
 * Checks KVSR key parsing, JWT signing, reading of the exchange answer and the whole token
 * request, from plain string functions up to an exchange over TLS with a fake endpoint. KeyJson
 * builds a valid key that the tests alter where they need another, and TestInfo parses it for the
 * signing tests. The fixture tests mount a fake exchange on a local server and register the
 * account there before asking for a token. The account registered must agree with the key and
 * audience the credentials use, so a value changed in one helper has to be changed in the others.
 */
#include "cloud/internal/oauth2_kvsr_service_account_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "absl/strings/match.h"
#include "absl/strings/str_split.h"
#include "cloud/credentials.h"
#include "cloud/common_options.h"
#include "cloud/internal/base64_transforms.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/auth/kvsr_exchange.h"
#include "testing/http/http_test_server.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeKvsrExchange;
using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::TempKeyDir;
using ::korvel::cloud::testing_util::TestEcP256Key;
using ::korvel::cloud::testing_util::TestRsaKey;
using ::testing::HasSubstr;
using ::testing::Not;
using Info = KVSRServiceAccountCredentials::Info;

// The key holds the required fields plus a numeric "unrelated" one, so parses that succeed also
// show that unknown fields are ignored. "ca_cert_path" is left out because it is optional; tests
// that need it add it.
nlohmann::json KeyJson(std::string const& token_uri = "https://kvsr.test/token") {
  return nlohmann::json{{"project", "proj"},
                        {"private_key_id", "kid-1"},
                        {"private_key", TestEcP256Key().private_pem},
                        {"name", "svc"},
                        {"token_uri", token_uri},
                        {"unrelated", 7}};
}

// Shared start of the parser's messages. The tests compare whole messages, so a change of wording
// in the parser has to be made here and in the tables as well.
std::string Prefix() { return "Invalid KVSRServiceAccountCredentials, "; }

// The rows fix how the parser tells its failures apart. Valid JSON that is not an object, such as
// [1,2], gets the same message as text that does not parse. A null counts as present with the
// wrong type, not as missing. An empty "ca_cert_path" is accepted, while an empty "project" or
// "name" is refused.
TEST(KVSRServiceAccountParse, Table) {
  auto with = [](char const* key, nlohmann::json value) {
    auto j = KeyJson();
    j[key] = std::move(value);
    return j.dump();
  };
  // Takes a list so that a row can drop several fields at once: without "private_key" and
  // "token_uri" the message names just "private_key", which shows that the parser stops at the
  // first fault in its own field order.
  auto without = [](std::vector<char const*> keys) {
    auto j = KeyJson();
    for (auto const* k : keys) j.erase(k);
    return j.dump();
  };
  struct Case {
    std::string text;
    std::string message;  // empty: success
  } const cases[] = {
      {KeyJson().dump(), ""},
      {with("ca_cert_path", ""), ""},
      {with("ca_cert_path", "/etc/ca.pem"), ""},
      {"not json", Prefix() + "parsing failed on data loaded from src"},
      {"[1,2]", Prefix() + "parsing failed on data loaded from src"},
      {"", Prefix() + "parsing failed on data loaded from src"},
      {with("project", 42),
       Prefix() + "the project field is present and is not a string, on data "
                  "loaded from src"},
      {with("project", ""),
       Prefix() + "the project field is empty on data loaded from src"},
      {with("ca_cert_path", nullptr),
       Prefix() + "the ca_cert_path field is present and is not a string, on "
                  "data loaded from src"},
      {with("token_uri", nlohmann::json::array()),
       Prefix() + "the token_uri field is present and is not a string, on data "
                  "loaded from src"},
      {without({"private_key", "token_uri"}),
       Prefix() + "the private_key field is missing on data loaded from src"},
      {without({"name"}),
       Prefix() + "the name field is missing on data loaded from src"},
      {without({"private_key_id"}),
       Prefix() + "the private_key_id field is missing on data loaded from src"},
      {with("name", ""), Prefix() + "the name field is empty on data loaded from src"},
  };
  for (auto const& c : cases) {
    auto info = ParseKVSRServiceAccountCredentials(c.text, "src");
    if (c.message.empty()) {
      ASSERT_TRUE(info.ok()) << c.text << " " << info.status();
      EXPECT_EQ(info->project, "proj");
      EXPECT_EQ(info->private_key_id, "kid-1");
      EXPECT_EQ(info->name, "svc");
      EXPECT_EQ(info->token_uri, "https://kvsr.test/token");
      // The audience comes from the configuration, so the parser has to leave it empty for its
      // caller to fill in.
      EXPECT_TRUE(info->audience.empty());
      continue;
    }
    EXPECT_EQ(info.status().code(), StatusCode::kInvalidArgument) << c.text;
    EXPECT_EQ(info.status().message(), c.message) << c.text;
    // Parser errors carry no metadata, unlike the errors for an unreadable file, which name the
    // function that raised them.
    EXPECT_TRUE(info.status().error_info().metadata().empty());
  }
}

// Fills in the audience by hand, as the parser does not set it; the payload test expects this same
// "aud-x". EXPECT_TRUE is used because ASSERT_TRUE does not compile in a function that returns a
// value.
Info TestInfo() {
  auto info = ParseKVSRServiceAccountCredentials(KeyJson().dump(), "t");
  EXPECT_TRUE(info.ok());
  info->audience = "aud-x";
  return *info;
}

// The default time point is the clock's epoch, so "iat" is 0 and "exp" is 0 + 3600. Both texts are
// compared byte for byte, which also fixes the compact form and the alphabetical key order. "aud"
// in the claims is the key's token_uri; the configured audience does not appear there.
TEST(KVSRServiceAccountAssertion, ComponentsAtEpochAndWithFraction) {
  auto const info = TestInfo();
  auto const epoch = KVSRAssertionComponents(info, {});
  EXPECT_EQ(epoch.first, R"({"alg":"ES256","kid":"kid-1","typ":"JWT"})");
  EXPECT_EQ(epoch.second,
            R"({"aud":"https://kvsr.test/token","exp":3600,"iat":0,)"
            R"("iss":"system:serviceaccount:proj:svc",)"
            R"("sub":"system:serviceaccount:proj:svc"})");
  // Fractions of a second must be dropped: 1700000000.999 has to give "iat" 1700000000, where
  // rounding would give 1700000001 and date the token in the future. "exp" is then 1700000000 +
  // 3600 = 1700003600.
  auto const tp = std::chrono::system_clock::time_point{} +
                  std::chrono::seconds(1700000000) +
                  std::chrono::milliseconds(999);
  auto const claims = nlohmann::json::parse(KVSRAssertionComponents(info, tp).second);
  EXPECT_EQ(claims["iat"], 1700000000);
  EXPECT_EQ(claims["exp"], 1700003600);
}

TEST(KVSRServiceAccountAssertion, PayloadOrderAndSignature) {
  auto const info = TestInfo();
  auto const now = std::chrono::system_clock::now();
  auto payload = KVSRTokenExchangePayload(info, now);
  ASSERT_TRUE(payload.ok()) << payload.status();
  auto const text = payload->dump();
  std::vector<std::size_t> positions;
  // The names are searched with their quotes, so "subject_token" cannot match the start of
  // "subject_token_type". Rising positions mean that the body lists the fields in this order.
  for (auto const* key : {"\"audience\"", "\"grant_type\"",
                          "\"requested_token_type\"", "\"subject_token\"",
                          "\"subject_token_type\""}) {
    positions.push_back(text.find(key));
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text;
  EXPECT_EQ((*payload)["audience"], "aud-x");
  EXPECT_EQ((*payload)["grant_type"],
            "urn:ietf:params:oauth:token-type:token-exchange");
  // A compact JWT is header.claims.signature. The signature covers the first two parts in their
  // encoded form, joined by a dot, so the check must use them as they were sent and decode the
  // signature alone.
  std::vector<std::string> parts =
      absl::StrSplit((*payload)["subject_token"].get<std::string>(), '.');
  ASSERT_EQ(parts.size(), 3U);
  auto sig = internal::UrlsafeBase64Decode(parts[2]);
  ASSERT_TRUE(sig.ok());
  EXPECT_TRUE(testing_util::VerifySha256Signature(
      TestEcP256Key().public_pem, parts[0] + "." + parts[1], *sig));
}

// "token_type" and "issued_token_type" need only be present: the second row passes with 1 and
// null. "access_token" must be a string and "expires_in" an integer that is not negative.
// 2147483648 is one more than a signed 32-bit integer holds and is refused, as are 1.5 and the
// string "3600".
TEST(KVSRServiceAccountParseRefreshResponse, Table) {
  auto const now = std::chrono::system_clock::now();
  std::string const fixed =
      "Could not find all required fields in response (access_token, "
      "expires_in, token_type, issued_token_type) while trying to obtain an "
      "access token for KVSR service account credentials.";
  struct Case {
    std::string body;
    bool ok;
    std::chrono::seconds lifetime;
  } const cases[] = {
      {R"({"access_token":"a","expires_in":3600,"token_type":"Bearer","issued_token_type":"x"})",
       true, std::chrono::seconds(3600)},
      {R"({"access_token":"a","expires_in":0,"token_type":1,"issued_token_type":null})",
       true, std::chrono::seconds(0)},
      {R"({"access_token":"secret-body-text","expires_in":3600,"token_type":"Bearer"})",
       false, {}},
      {R"({"access_token":1,"expires_in":3600,"token_type":"B","issued_token_type":"x"})",
       false, {}},
      {R"({"access_token":"a","expires_in":"3600","token_type":"B","issued_token_type":"x"})",
       false, {}},
      {R"({"access_token":"a","expires_in":-1,"token_type":"B","issued_token_type":"x"})",
       false, {}},
      {R"({"access_token":"a","expires_in":2147483648,"token_type":"B","issued_token_type":"x"})",
       false, {}},
      {R"({"access_token":"a","expires_in":1.5,"token_type":"B","issued_token_type":"x"})",
       false, {}},
      {"[]", false, {}},
      {"secret-body-text", false, {}},
  };
  for (auto const& c : cases) {
    auto token = ParseKVSRRefreshResponseBody(c.body, now);
    if (c.ok) {
      ASSERT_TRUE(token.ok()) << c.body;
      EXPECT_EQ(token->token, "a");
      // The lifetime counts from the time passed in, not from the clock, so the result can be
      // compared exactly. A lifetime of 0 is valid and gives a token that expires at `now`.
      EXPECT_EQ(token->expiration, now + c.lifetime);
      continue;
    }
    EXPECT_EQ(token.status().code(), StatusCode::kInvalidArgument) << c.body;
    // One fixed message serves all the failing rows. Comparing it whole proves that nothing from
    // the body, such as "secret-body-text", gets into an error that may be logged.
    EXPECT_EQ(token.status().message(), fixed);
    // The error names ParseRefreshResponse even though the test calls
    // ParseKVSRRefreshResponseBody, so both entry points report the same source.
    EXPECT_EQ(token.status().error_info().metadata().at(
                  "kvtool-cpp.source.function"),
              "ParseRefreshResponse");
  }
}

// An empty path is a configuration error with its own message, while a missing file and a
// directory both count as files that cannot be opened. The broken file can be read, so its error
// comes from the parser, and its message says "memory" although the text came from a file.
TEST(KVSRServiceAccountCreate, FileErrors) {
  TempKeyDir dir;
  auto const broken = dir.Write("broken.json", "{not json");
  struct Case {
    std::string path;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {"", StatusCode::kInvalidArgument,
       "KORVEL_APPLICATION_CREDENTIALS env var was empty."},
      {dir.path() + "/missing.json", StatusCode::kUnknown,
       "Cannot open credentials file " + dir.path() + "/missing.json"},
      {dir.path(), StatusCode::kUnknown,
       "Cannot open credentials file " + dir.path()},
      {broken, StatusCode::kInvalidArgument,
       Prefix() + "parsing failed on data loaded from memory"},
  };
  for (auto const& c : cases) {
    auto creds = KVSRServiceAccountCredentials::CreateFromFilePath(
        c.path, "aud", Options{}, rest_internal::DefaultHttpClientFactory());
    EXPECT_EQ(creds.status().code(), c.code) << c.path;
    EXPECT_EQ(creds.status().message(), c.message) << c.path;
    // Leaves out the broken file, whose error comes from the parser and has no such metadata
    // entry; `at` would throw there.
    if (c.code == StatusCode::kUnknown || c.path.empty()) {
      EXPECT_EQ(creds.status().error_info().metadata().at(
                    "kvtool-cpp.source.function"),
                "CreateFromFilePath");
    }
  }
}

// An RSA key parses as a key file but is refused on creation, so a wrong key type shows up before
// the first token request. The second half reads the accessors through the base class pointer:
// AccountEmail answers with the key's "name", and universe_domain is inherited, as the KVSR class
// does not override it.
TEST(KVSRServiceAccountCreate, KeyIsProvedAndAccessorsAnswer) {
  auto rsa = KeyJson();
  rsa["private_key"] = TestRsaKey().private_pem;
  auto bad = KVSRServiceAccountCredentials::CreateFromJsonContents(
      rsa.dump(), "aud", Options{}, rest_internal::DefaultHttpClientFactory());
  EXPECT_EQ(bad.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(bad.status().message(), HasSubstr("not a P-256 EC key"));

  TempKeyDir dir;
  auto path = dir.Write("key.json", KeyJson().dump());
  auto creds = KVSRServiceAccountCredentials::CreateFromFilePath(
      path, "aud", Options{}, rest_internal::DefaultHttpClientFactory());
  ASSERT_TRUE(creds.ok()) << creds.status();
  EXPECT_EQ((*creds)->AccountEmail(), "svc");
  EXPECT_EQ((*creds)->KeyId(), "kid-1");
  EXPECT_EQ((*creds)->project_id().value(), "proj");
  EXPECT_EQ((*creds)->project_id(Options{}).value(), "proj");
  EXPECT_EQ((*creds)->universe_domain().value(), "korvel.cloud");
}

// Creation accepts a plain http "token_uri" on another host; the refusal comes from GetToken. The
// factory counts its calls, and a count of 0 proves that the signed JWT had no client to leave
// through.
TEST(KVSRServiceAccountGetToken, RefusesPlainHttpToAnotherHostBeforeSending) {
  int made = 0;
  auto creds = KVSRServiceAccountCredentials::CreateFromJsonContents(
      KeyJson("http://kvsr.example.com/token").dump(), "aud", Options{},
      [&made](Options const&) {
        ++made;
        return std::unique_ptr<rest_internal::RestClient>();
      });
  ASSERT_TRUE(creds.ok());
  auto token = (*creds)->GetToken(std::chrono::system_clock::now());
  EXPECT_EQ(token.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(token.status().message(), HasSubstr("token_uri"));
  EXPECT_EQ(made, 0);
}

// GoogleTest builds a new fixture for each test, so recorded requests and a chosen answer do not
// carry over from one test to the next.
class KVSRExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { exchange_.Mount(server_); }
  std::string Url() const { return server_.tls_url() + "/kvsr/token"; }
  // Registers the public half of the key pair that KeyJson uses, with the same project, name and
  // key id. "aud-x" must equal the audience that Token passes, and `url` the key's "token_uri".
  void Register(std::string const& url) {
    exchange_.AddAccount({"proj", "svc", "kid-1", TestEcP256Key().public_pem,
                          "aud-x", url});
  }
  // Creates the credentials and asks for one token with the real HTTP client. A creation error is
  // returned in the same StatusOr, so a test sees either failure in one place.
  StatusOr<AccessToken> Token(nlohmann::json key, Options const& options) {
    auto creds = KVSRServiceAccountCredentials::CreateFromJsonContents(
        key.dump(), "aud-x", options, rest_internal::DefaultHttpClientFactory());
    if (!creds) return std::move(creds).status();
    return (*creds)->GetToken(std::chrono::system_clock::now());
  }
  HttpTestServer server_;
  FakeKvsrExchange exchange_;
};

// The server's certificate comes from a test CA that the client does not know by default. Trust
// can come from the key's "ca_cert_path" or from CARootsFilePathOption, and an empty path in the
// key acts like an absent one: the option still applies, and without it the request fails.
TEST_F(KVSRExchangeTest, CaCertPathTrustsTheExchangeOverTls) {
  Register(Url());
  auto const ca = server_.pki().ca().certificate_path;
  auto const with_ca = Options{}.set<CARootsFilePathOption>(ca);
  struct Case {
    // An optional, because an absent field and an empty one are separate cases here.
    std::optional<std::string> ca_cert_path;
    Options options;
    bool ok;
  } const cases[] = {
      {ca, Options{}, true},
      {std::nullopt, with_ca, true},
      {std::string(), with_ca, true},
      {std::nullopt, Options{}, false},
      {std::string(), Options{}, false},
  };
  for (auto const& c : cases) {
    auto key = KeyJson(Url());
    if (c.ca_cert_path) key["ca_cert_path"] = *c.ca_cert_path;
    auto token = Token(key, c.options);
    EXPECT_EQ(token.ok(), c.ok) << c.ca_cert_path.value_or("<absent>") << " "
                                << token.status();
    if (token.ok()) {
      EXPECT_THAT(token->token, HasSubstr("kvsr-access-token-"));
    }
  }
  // Every exchange that reached the endpoint was accepted by its checks.
  auto requests = exchange_.Requests();
  // Three of the five rows trust the CA. The other two fail in the TLS handshake, before a request
  // can reach the exchange.
  EXPECT_EQ(requests.size(), 3U);
  for (auto const& r : requests) EXPECT_EQ(r.rejection, "") << r.body;
}

TEST_F(KVSRExchangeTest, ErrorAnswers) {
  Register(Url());
  auto const key = [&] {
    auto k = KeyJson(Url());
    k["ca_cert_path"] = server_.pki().ca().certificate_path;
    return k;
  }();
  // The error status of the answer decides the code, so a refused account is reported as
  // kUnauthenticated and not as a malformed answer.
  exchange_.SetAnswer(FakeKvsrExchange::Answer::kUnauthorized);
  auto token = Token(key, Options{});
  EXPECT_EQ(token.status().code(), StatusCode::kUnauthenticated);

  // This answer lacks one required field, so the failure comes from ParseRefreshResponse. Its
  // message lists the required fields, ending in "issued_token_type)", and must not quote the
  // access token that the body may hold.
  exchange_.SetAnswer(FakeKvsrExchange::Answer::kNoIssuedTokenType);
  token = Token(key, Options{});
  EXPECT_EQ(token.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(token.status().message(), HasSubstr("issued_token_type)"));
  EXPECT_THAT(token.status().message(), Not(HasSubstr("kvsr-access-token")));
  // No rejection was recorded, so both errors come from the answers set above and not from a badly
  // formed request.
  for (auto const& r : exchange_.Requests()) EXPECT_EQ(r.rejection, "");
}

// Runs configurations through MapCredentials. A file path wins over the JSON text: a good path
// with "{broken" succeeds, and an empty path fails even beside valid JSON. Creation errors do not
// surface while mapping; they come back from GetToken, with their message unchanged and without a
// line from the caching layer.
TEST_F(KVSRExchangeTest, MappedConfigurationsDecorateOnlySuccess) {
  Register(Url());
  auto key = KeyJson(Url());
  key["ca_cert_path"] = server_.pki().ca().certificate_path;
  TempKeyDir dir;
  auto const path = dir.Write("key.json", key.dump());
  auto const logging = Options{}.set<LoggingComponentsOption>({"auth"});
  struct Case {
    std::optional<std::string> file_path;
    std::string json;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {std::nullopt, "", StatusCode::kInvalidArgument,
       "KVSR ServiceAccount Credentials require either a JSON object or the "
       "KORVEL_APPLICATION_CREDENTIALS environment variable to be set"},
      {std::nullopt, "{broken", StatusCode::kInvalidArgument,
       Prefix() + "parsing failed on data loaded from memory"},
      {std::string(), key.dump(), StatusCode::kInvalidArgument,
       "KORVEL_APPLICATION_CREDENTIALS env var was empty."},
      {path, "{broken", StatusCode::kOk, ""},
      {std::nullopt, key.dump(), StatusCode::kOk, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.json + " " + c.file_path.value_or("<none>"));
    // A new log for each row, so lines from an earlier mapping cannot satisfy or spoil the check
    // for this one.
    testing_util::ScopedLog log;
    auto creds = rest_internal::MapCredentials(
        internal::KVSRServiceAccountConfig(c.file_path, c.json, "aud-x", logging));
    // Both calls use the same `now`, so the token cannot age between them and the second call can
    // be served from the cache.
    auto const now = std::chrono::system_clock::now();
    auto first = creds->GetToken(now);
    auto second = creds->GetToken(now);
    EXPECT_EQ(first.status().code(), c.code);
    bool logged = false;
    for (auto const& line : log.ExtractLines()) {
      logged = logged || absl::StrContains(line, "GetToken(cached)");
    }
    if (c.code != StatusCode::kOk) {
      EXPECT_EQ(first.status().message(), c.message);
      EXPECT_FALSE(logged);
      continue;
    }
    EXPECT_TRUE(logged);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->token, second->token);
  }
  // One exchange per successful mapping: the second token came from the cache.
  EXPECT_EQ(exchange_.Requests().size(), 2U);
}

// The factory hands out a handle to one shared fake, so the test can read the recorded request
// after the credentials have used their client. The header value is compared as a list of one,
// which also fails if the content type is sent twice.
TEST(KVSRServiceAccountGetToken, SendsOneJsonPostWithItsContentType) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200,
               R"({"access_token":"t","expires_in":60,"token_type":"B","issued_token_type":"x"})");
  auto creds = KVSRServiceAccountCredentials::CreateFromJsonContents(
      KeyJson().dump(), "aud-x", Options{},
      [&](Options const&) { return fake->Handle(); });
  ASSERT_TRUE(creds.ok());
  auto const now = std::chrono::system_clock::now();
  auto token = (*creds)->GetToken(now);
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->expiration, now + std::chrono::seconds(60));
  auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, "https://kvsr.test/token");
  EXPECT_EQ(requests[0].headers.at("content-type"),
            std::vector<std::string>{"application/json"});
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
