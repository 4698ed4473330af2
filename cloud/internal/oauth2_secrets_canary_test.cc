// Secrets never leak: every secret of every credential kind holds a unique
// marker after its 32nd character, and each kind's success and failure
// paths run with every logging component on and tracing recorded. No log
// line, status message, error metadata, span attribute or event may hold a
// marker; values that are never shown even shortened (everything but access
// tokens and the API key) may not appear as any 12-character piece either,
// nor the proxy credentials in their base64 form.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/base64_transforms.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/curl_connect_to_option.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "cloud/opentelemetry_options.h"
#include "cloud/proxy_config.h"
#include "testing/client/opentelemetry_matchers.h"
#include "testing/client/scoped_environment.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/auth/metadata_server.h"
#include "testing/http/connect_proxy.h"
#include "testing/http/http_test_server.h"
#include "testing/pki/test_key_forms.h"
#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::ConnectProxy;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedLog;
using ::korvel::cloud::testing_util::SpanCatcher;

// The search for this text is case-sensitive, so other text in the tests may spell the word in
// lower case, as the CA name in ImpersonatedServiceAccount does, without tripping the check.
constexpr char kMarker[] = "CANARY";

// 32 characters of filler unique to `label` (letters and digits that no
// other text is likely to hold), the marker, then more such filler.
std::string Secret(std::string const& label) {
  // The array holds 55 characters plus the terminating NUL, which is why the index below is taken
  // modulo sizeof minus one.
  static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  // The state depends on the label alone, so calling Secret again with the same label in one run
  // returns the same string. Several tests rely on this and rebuild a secret inside their Check
  // call instead of keeping it in a variable.
  std::uint64_t state = std::hash<std::string>{}(label) | 1;
  auto filler = [&state](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i != n; ++i) {
      // A linear congruential step; unsigned overflow wraps modulo 2^64 by definition. The
      // character is picked from the higher bits because the low bits of such a generator repeat
      // in short cycles.
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      out.push_back(kAlphabet[(state >> 33) % (sizeof(kAlphabet) - 1)]);
    }
    return out;
  };
  // Both filler calls advance the same state, and the operands of + have no fixed evaluation
  // order, so the head is built in its own statement. The result has 32 + 6 + 24 = 62 characters
  // with the marker at indexes 32 to 37; a 25-character prefix therefore ends 7 characters before
  // the marker.
  auto head = filler(32);
  return head + kMarker + filler(24);
}

// Flat list of every text gathered during one test. Call adds statuses as it goes, Check appends
// log lines and spans, and then one scan covers them all.
struct Observed {
  std::vector<std::string> texts;
  // Takes successful statuses as well as failures; Call passes the status of a finished body read
  // whatever its outcome.
  void Add(Status const& s) {
    texts.push_back(s.message());
    for (auto const& kv : s.error_info().metadata()) {
      texts.push_back(kv.first + "=" + kv.second);
    }
    texts.push_back(s.error_info().reason());
  }
};

// Span and event attributes are recorded as typed values, so they are printed to a string before
// substrings can be searched in them.
std::string Text(testing_util::RecordedValue const& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

class SecretsCanaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything the library can log, TRACE included.
    saved_severity_ = LogSink::Instance().minimum_severity();
    LogSink::Instance().set_minimum_severity(Severity::kTrace);
    // Answers with the fixture's access_token_, so tests whose token comes from here can look for
    // its first 25 characters in the captured texts.
    server_.Route("POST", "/token", [this](HttpTestRequest const&) {
      return HttpTestResponse::Json(
          200, nlohmann::json{{"access_token", access_token_},
                              {"expires_in", 3600},
                              {"token_type", "Bearer"},
                              {"issued_token_type", "x"}}
                   .dump());
    });
    // The description "refused" doubles as a probe: AuthorizedUser and ExternalAccountSources
    // require it among the captured texts, which proves that the failure path ran and was
    // recorded.
    server_.Route("POST", "/token-fail", [](HttpTestRequest const&) {
      return HttpTestResponse::Json(
          400, R"({"error":"invalid_grant","error_description":"refused"})");
    });
    server_.Route("POST", "/token-401", [](HttpTestRequest const&) {
      return HttpTestResponse::Json(401, R"({"error":"unauthorized_client"})");
    });
    server_.Route("GET", "/v2/data", [](HttpTestRequest const&) {
      return HttpTestResponse::Json(200, R"({"rows":[]})");
    });
    // Lets the token step succeed and the API request itself be denied, a different error path
    // from a failing token endpoint.
    server_.Route("GET", "/v2/denied", [](HttpTestRequest const&) {
      return HttpTestResponse::Json(
          403, R"({"error":{"code":403,"message":"denied","status":"PERMISSION_DENIED"}})");
    });
  }

  Options Base() const {
    return Options{}
        .set<CARootsFilePathOption>(server_.pki().ca().certificate_path)
        .set<LoggingComponentsOption>({"http", "auth", "rpc", "raw-client"})
        .set<OpenTelemetryTracingOption>(true);
  }

  // One REST call through the credentials `config` makes; its outcome and
  // everything it logged and traced.
  void Call(std::shared_ptr<Credentials> config, std::string const& path,
            Options extra = {}, HttpTestServer* server = nullptr) {
    // The impersonation test depends on its own CA path, passed in extra, taking the place of the
    // one from Base().
    auto options = internal::MergeOptions(std::move(extra), Base());
    // Set after the merge, so the credentials under test are in force whatever extra contains.
    options.set<UnifiedCredentialsOption>(std::move(config));
    auto client = MakeDefaultRestClient(
        server != nullptr ? server->tls_url() : server_.tls_url(), options);
    // The second request reuses the client and its credentials, so anything they keep from the
    // first one, such as a token or an error, is exercised too.
    for (int i = 0; i != 2; ++i) {
      RestContext context;
      auto r = client->Get(context, RestRequest(path));
      // A failure is an expected outcome here: its status is recorded for the scan and the loop
      // goes on. Call asserts nothing itself, so a test proves that its paths were reached through
      // the shown texts it gives to Check.
      if (!r) {
        observed_.Add(r.status());
        continue;
      }
      // Keeps the status of the read, not the body, since the server's own payload is not
      // something the client reported.
      auto body = ReadAll(std::move(**r).ExtractPayload());
      observed_.Add(body.status());
    }
  }

  // `shown` are texts that must appear somewhere (the shortened forms), so
  // the capture is known to have worked.
  void Check(std::vector<std::string> const& never_shown,
             std::vector<std::string> const& shown = {}) {
    // Moves logs and spans into the same list as the statuses, so Check belongs after the last
    // Call of a test.
    for (auto const& line : log_.ExtractLines()) observed_.texts.push_back(line);
    for (auto const& span : catcher_.GetSpans()) {
      observed_.texts.push_back(span.name + " " + span.status_description);
      for (auto const& kv : span.attributes) {
        observed_.texts.push_back(kv.first + "=" + Text(kv.second));
      }
      for (auto const& e : span.events) {
        for (auto const& kv : e.attributes) {
          observed_.texts.push_back(kv.first + "=" + Text(kv.second));
        }
      }
    }
    // With no texts the loops below would pass without testing anything. ASSERT_FALSE leaves Check
    // at this point, which it can do because Check returns void.
    ASSERT_FALSE(observed_.texts.empty());
    for (auto const& expected : shown) {
      bool found = false;
      for (auto const& text : observed_.texts) {
        found = found || text.find(expected) != std::string::npos;
      }
      EXPECT_TRUE(found) << expected;
    }
    for (auto const& text : observed_.texts) {
      // Applies to every secret, including access tokens that may appear shortened: the permitted
      // 25-character prefix stops before the marker, while a longer excerpt that reaches past it
      // fails.
      EXPECT_EQ(text.find(kMarker), std::string::npos) << text;
      for (auto const& secret : never_shown) {
        // Slides a 12-character window over the secret, so a leak of 12 or more consecutive
        // characters is found wherever it starts; a 62-character secret gives 51 windows. The
        // bound is written as i + 12 because size() - 12 would wrap around for a shorter string,
        // which here simply yields no windows.
        for (std::size_t i = 0; i + 12 <= secret.size(); ++i) {
          auto const piece = secret.substr(i, 12);
          if (text.find(piece) != std::string::npos) {
            ADD_FAILURE() << "piece \"" << piece << "\" in: " << text;
            // One failure per secret and text is enough; a full leak would otherwise report dozens
            // of overlapping pieces.
            break;
          }
        }
      }
    }
  }

  // The severity belongs to the process-wide LogSink, so it is put back for whatever test runs
  // next.
  void TearDown() override {
    LogSink::Instance().set_minimum_severity(saved_severity_);
  }

  std::string url(char const* path) const { return server_.tls_url() + path; }

  HttpTestServer server_;
  std::string const access_token_ = Secret("issued-access-token");
  ScopedLog log_;
  SpanCatcher catcher_;
  Observed observed_;
  // Placeholder until SetUp stores the real severity.
  Severity saved_severity_ = Severity::kDebug;
};

TEST_F(SecretsCanaryTest, AuthorizedUser) {
  auto const client_secret = Secret("client-secret");
  auto const refresh_token = Secret("refresh-token");
  // Each Call below gets newly made credentials, so a token obtained through one path cannot hide
  // the failure of the other.
  for (auto const* token_path : {"/token", "/token-fail"}) {
    auto json = nlohmann::json{{"type", "authorized_user"},
                               {"client_id", "client-id"},
                               {"client_secret", client_secret},
                               {"refresh_token", refresh_token},
                               {"token_uri", url(token_path)}};
    Call(MakeUserAccountCredentials(json.dump(), Base()), "/v2/data");
    Call(MakeUserAccountCredentials(json.dump(), Base()), "/v2/denied");
  }
  // The calls themselves send only GET requests, so finding "HTTP/POST" shows that the token
  // request was traced as well. The access token is left out of the first list because its
  // shortened form is expected.
  Check({client_secret, refresh_token},
        {"Bearer " + access_token_.substr(0, 25), "refused", "HTTP/POST"});
}

TEST_F(SecretsCanaryTest, ServiceAccountKey) {
  auto const pem = testing_util::TestRsaKey().private_pem;
  // The key body without its armour lines, which are public text.
  auto const body = pem.substr(pem.find('\n') + 1, 200);
  auto broken = pem;
  // Offset 60 lies beyond the opening armour line, so the marker lands inside the key body. An
  // error message that quotes the damaged key would then expose it.
  broken.insert(60, Secret("broken-key"));
  for (auto const& key : {pem, broken}) {
    for (auto const* token_path : {"/token", "/token-fail"}) {
      auto json = nlohmann::json{{"type", "service_account"},
                                 {"client_email", "sa@p.example"},
                                 {"private_key_id", "kid"},
                                 {"private_key", key},
                                 {"token_uri", url(token_path)}};
      // One call sets this option and the next leaves it unset, so both ways of authenticating
      // with the same key are covered.
      auto options = Base().set<oauth2_internal::DisableSelfSignedJWTOption>(true);
      Call(MakeServiceAccountCredentials(json.dump(), options), "/v2/data");
      Call(MakeServiceAccountCredentials(json.dump(), Base()), "/v2/data");
    }
  }
  Check({body, Secret("broken-key")});
}

TEST_F(SecretsCanaryTest, KvsrKey) {
  auto const pem = testing_util::TestEcP256Key().private_pem;
  // An EC P-256 key is much shorter than an RSA key, hence 100 characters here instead of 200.
  auto const body = pem.substr(pem.find('\n') + 1, 100);
  auto broken = pem;
  broken.insert(40, Secret("broken-kvsr-key"));
  for (auto const& key : {pem, broken}) {
    for (auto const* token_path : {"/token", "/token-401"}) {
      auto json = nlohmann::json{{"project", "p"},
                                 {"private_key_id", "kid"},
                                 {"private_key", key},
                                 {"name", "svc"},
                                 {"ca_cert_path", server_.pki().ca().certificate_path},
                                 {"token_uri", url(token_path)}};
      Call(std::make_shared<internal::KVSRServiceAccountConfig>(
               std::nullopt, json.dump(), "aud", Base()),
           "/v2/data");
    }
  }
  Check({body, Secret("broken-kvsr-key")});
}

TEST_F(SecretsCanaryTest, AccessTokenAndApiKey) {
  auto const token = Secret("access-token-config");
  auto const key = Secret("api-key");
  for (auto const* path : {"/v2/data", "/v2/denied"}) {
    // The expiry lies an hour ahead so that the token is still valid when the requests are made.
    Call(std::make_shared<internal::AccessTokenConfig>(AccessToken{
             token, std::chrono::system_clock::now() + std::chrono::hours(1)}),
         path);
    Call(std::make_shared<internal::ApiKeyConfig>(key), path);
  }
  // The shortened and censored forms in the curl trace.
  Check({}, {"Bearer " + token.substr(0, 25), "x-korv-api-key: [censored]",
             "HTTP/GET"});
}

TEST_F(SecretsCanaryTest, MetadataServerToken) {
  testing_util::FakeMetadataServer metadata;
  metadata.SetDefaultAccount("sa@p.example", {"scope-a"});
  // Written by the test body and read by the route handler while the server answers, hence atomic.
  std::atomic<bool> fail{false};
  // The handler refers to metadata and fail, which are locals, while server_ belongs to the
  // fixture; requests to this route must therefore finish before the test body ends.
  server_.Route("", "/computeMetadata/v1/*",
                [&](HttpTestRequest const& r) -> HttpTestResponse {
                  auto const suffix = std::string("/token");
                  // Only paths ending in "/token" are answered here; the rest go to the fake
                  // metadata server. The length is compared first because the subtraction would
                  // wrap for a path shorter than 6 characters and compare would then throw.
                  if (r.path.size() < suffix.size() ||
                      r.path.compare(r.path.size() - suffix.size(), suffix.size(),
                                     suffix) != 0) {
                    return metadata.Handle(r);
                  }
                  if (fail) {
                    return HttpTestResponse::Json(
                        500, R"({"error":"internal","error_description":"no"})");
                  }
                  return HttpTestResponse::Json(
                      200, nlohmann::json{{"access_token", access_token_},
                                          {"expires_in", 3600},
                                          {"token_type", "Bearer"}}
                               .dump());
                });
  testing_util::ScopedEnvironment env(
      "KVX_METADATA_ROOT", "127.0.0.1:" + std::to_string(server_.plain_port()));
  // A new config for each round keeps a token from the successful round from masking the failing
  // one.
  for (bool f : {false, true}) {
    fail = f;
    Call(std::make_shared<internal::HaldenCredentialsConfig>(Base()), "/v2/data");
  }
  Check({}, {"Bearer " + access_token_.substr(0, 25)});
}

TEST_F(SecretsCanaryTest, ImpersonatedServiceAccount) {
  // The client addresses the IAM host by its real name, so the test server needs a certificate
  // issued for that name and its own CA.
  auto const pki = testing_util::TestPki::Create(
      {{internal::kIamCredentialsHost}, "IAM canary CA"});
  HttpTestServer iam({pki.get(), false});
  auto const minted = Secret("minted-access-token");
  std::atomic<bool> deny{false};
  iam.Route("POST", "/v1/*", [&](HttpTestRequest const&) {
    if (deny) {
      return HttpTestResponse::Json(
          403, R"({"error":{"code":403,"message":"may not impersonate","status":"PERMISSION_DENIED"}})");
    }
    return HttpTestResponse::Json(
        200, nlohmann::json{{"accessToken", minted},
                            {"expireTime", "2999-01-01T00:00:00Z"}}
                 .dump());
  });
  iam.Route("GET", "/v2/data", [](HttpTestRequest const&) {
    return HttpTestResponse::Json(200, "{}");
  });
  auto const base_token = Secret("impersonation-base-token");
  // Used twice: by the impersonation config for minting the token and by Call for the data
  // request, since both go to the iam server. The connect-to entry follows curl's
  // HOST:PORT:CONNECT-HOST:CONNECT-PORT form; it redirects the connection to the local port while
  // TLS still verifies the original host name.
  auto const options =
      Base()
          .set<CARootsFilePathOption>(pki->ca().certificate_path)
          .set<TestOnlyCurlConnectToOption>(
              {std::string(internal::kIamCredentialsHost) + ":443:127.0.0.1:" +
               std::to_string(iam.tls_port())});
  for (bool d : {false, true}) {
    deny = d;
    auto base = std::make_shared<internal::AccessTokenConfig>(AccessToken{
        base_token, std::chrono::system_clock::now() + std::chrono::hours(1)});
    Call(std::make_shared<internal::ImpersonateServiceAccountConfig>(
             base, "target@p.example", options),
         "/v2/data", options, &iam);
  }
  Check({}, {"Bearer " + minted.substr(0, 25), "may not impersonate"});
}

TEST_F(SecretsCanaryTest, ExternalAccountSources) {
  testing_util::TempKeyDir dir;
  auto const file_token = Secret("file-subject-token");
  auto const file = dir.Write("subject", file_token);
  auto const aws_secret = Secret("aws-secret-access-key");
  auto const aws_session = Secret("aws-session-token");
  testing_util::ScopedEnvironment region("AWS_REGION", "us-east-2");
  // This id ends in the marker, so it too fails the check if it appears in full in any captured
  // text.
  testing_util::ScopedEnvironment key("AWS_ACCESS_KEY_ID", "AKIDCANARY");
  testing_util::ScopedEnvironment secret("AWS_SECRET_ACCESS_KEY", aws_secret);
  testing_util::ScopedEnvironment session("AWS_SESSION_TOKEN", aws_session);
  nlohmann::json const aws_source{
      {"environment_id", "aws1"},
      {"region_url", "http://169.254.169.254/latest/meta-data/placement/availability-zone"},
      {"regional_cred_verification_url",
       "https://sts.{region}.amazonaws.com?Action=GetCallerIdentity&Version=2011-06-15"}};
  server_.Route("POST", "/token-exchange", [this](HttpTestRequest const&) {
    return HttpTestResponse::Json(
        200, nlohmann::json{{"access_token", access_token_},
                            {"expires_in", 3600},
                            {"token_type", "Bearer"},
                            {"issued_token_type",
                             "urn:ietf:params:oauth:token-type:access_token"}}
                 .dump());
  });
  // Two sources times two token endpoints give four Calls. The AWS variables stay set throughout,
  // also while the file source runs.
  for (auto const& source : {nlohmann::json{{"file", file}}, aws_source}) {
    for (auto const* token_path : {"/token-exchange", "/token-fail"}) {
      auto json = nlohmann::json{
          {"type", "external_account"},
          {"audience", "//iam.korvel.cloud/projects/p1/locations/global/"
                       "workloadIdentityPools/pool1/providers/x"},
          {"subject_token_type", "urn:ietf:params:oauth:token-type:jwt"},
          {"token_url", url(token_path)},
          {"credential_source", source}};
      Call(std::make_shared<internal::ExternalAccountConfig>(json.dump(), Base()),
           "/v2/data");
    }
  }
  Check({file_token, aws_secret, aws_session},
        {"Bearer " + access_token_.substr(0, 25), "refused"});
}

TEST_F(SecretsCanaryTest, ProxyPassword) {
  auto const password = Secret("proxy-password");
  ConnectProxy::Config config;
  config.username = "proxy-user";
  config.password = password;
  ConnectProxy proxy(config);
  // The proxy knows one password, so the first round is accepted and the second refused.
  for (auto const& sent : {password, Secret("wrong-proxy-password")}) {
    auto proxy_options = Options{}.set<ProxyOption>(
        ProxyConfig()
            .set_scheme("http")
            .set_hostname("127.0.0.1")
            .set_port(std::to_string(proxy.port()))
            .set_username("proxy-user")
            .set_password(sent));
    // Carries no marker, as the proxy password is the secret under test here.
    Call(std::make_shared<internal::AccessTokenConfig>(AccessToken{
             "plain-token", std::chrono::system_clock::now() + std::chrono::hours(1)}),
         "/v2/data", proxy_options);
  }
  // Basic authentication sends base64 of "user:password", in which neither the marker nor a plain
  // piece of the password would be found, so the encoded form is scanned as a secret of its own.
  // Here 11 + 62 = 73 bytes become 100 characters, and the first windows cover the encoded user
  // name too.
  auto const basic = [](std::string const& p) {
    auto const credentials = "proxy-user:" + p;
    return internal::Base64Encode(credentials);
  };
  Check({password, Secret("wrong-proxy-password"), basic(password),
         basic(Secret("wrong-proxy-password"))});
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
