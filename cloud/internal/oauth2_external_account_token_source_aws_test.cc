// The AWS subject-token source: parsing its configuration, signing the
// GetCallerIdentity request (known answers computed independently), and
// whole calls against the fake AWS metadata service over loopback.
#include "cloud/internal/oauth2_external_account_token_source_aws.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "cloud/internal/curl_connect_to_option.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_external_account_credentials.h"
#include "testing/client/scoped_environment.h"
#include "testing/fake_service/auth/aws_metadata.h"
#include "testing/fake_service/auth/token_exchange.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeAwsMetadata;
using ::korvel::cloud::testing_util::FakeTokenExchange;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// The same string serves as the audience of the exchange and as the value of the signed
// x-korv-cloud-target-resource header, so a signature made for one provider does not fit another.
constexpr char kTarget[] =
    "//iam.korvel.cloud/projects/p1/locations/global/workloadIdentityPools/"
    "pool1/providers/x";
constexpr char kZoneUrl[] =
    "http://169.254.169.254/latest/meta-data/placement/availability-zone";
constexpr char kRolesUrl[] =
    "http://169.254.169.254/latest/meta-data/iam/security-credentials";
constexpr char kSessionUrl[] = "http://169.254.169.254/latest/api/token";
// The placeholder is replaced by the region: with us-east-2 the host becomes
// sts.us-east-2.amazonaws.com. There is no slash before the question mark, so the canonical path
// has to be supplied as "/" when signing.
constexpr char kVerifyUrl[] =
    "https://sts.{region}.amazonaws.com?Action=GetCallerIdentity&Version=2011-06-15";
// 2024-01-02T03:04:05Z.
auto const kSigningTime =
    std::chrono::system_clock::time_point(std::chrono::seconds(1704164645));

// Builds a complete, valid configuration afresh on each call, so a test can erase or overwrite one
// key without affecting another test.
nlohmann::json Source() {
  return nlohmann::json{{"environment_id", "aws1"},
                        {"region_url", kZoneUrl},
                        {"url", kRolesUrl},
                        {"regional_cred_verification_url", kVerifyUrl},
                        {"imdsv2_session_token_url", kSessionUrl}};
}

// The variables the source reads, unset for the test's lifetime.
class CleanAwsEnvironment {
 public:
  // Variables set on the developer's or build machine would otherwise take precedence over the
  // fake metadata and change which requests are made.
  CleanAwsEnvironment() {
    for (auto const* v : {"AWS_REGION", "AWS_DEFAULT_REGION",
                          "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
                          "AWS_SESSION_TOKEN"}) {
      // nullopt unsets the variable instead of setting it to an empty string. The difference
      // matters because an empty AWS_REGION counts as set and is used as the region.
      vars_.push_back(std::make_unique<ScopedEnvironment>(v, std::nullopt));
    }
  }

 private:
  // Guards are held through pointers, so growth of the vector moves the pointers and leaves the
  // guards themselves in place until the fixture is destroyed.
  std::vector<std::unique_ptr<ScopedEnvironment>> vars_;
};

// The comparison is byte for byte, with no URL normalisation: an upper-case scheme fails although
// it names the same origin. The address cut short by one digit and the empty string check inputs
// shorter than the prefix.
TEST(IsAwsMetadataUrl, Origins) {
  struct Case {
    char const* url;
    bool expected;
  } const cases[] = {
      {"http://169.254.169.254", true},
      {"http://169.254.169.254/latest/meta-data", true},
      {"http://169.254.169.254anything", true},
      {"http://[fd00:ec2::254]/latest/api/token", true},
      {"http://169.254.169.25", false},
      {"HTTP://169.254.169.254/latest", false},
      {"https://169.254.169.254/latest", false},
      {"http://169.254.169.253/latest", false},
      {"", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsAwsMetadataUrl(c.url), c.expected);
  }
}

TEST(ParseExternalAccountTokenSourceAws, Fields) {
  auto info = ParseExternalAccountTokenSourceAws(Source(), {});
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(info->environment_id, "aws1");
  EXPECT_EQ(info->region_url, kZoneUrl);
  EXPECT_EQ(info->url, kRolesUrl);
  EXPECT_EQ(info->regional_cred_verification_url, kVerifyUrl);
  EXPECT_EQ(info->imdsv2_session_token_url, kSessionUrl);

  // Both erased keys are optional but differ in what absence means: `url` falls back to the
  // standard role-listing address, while the session token URL stays empty, which later turns off
  // the token request.
  auto minimal = Source();
  minimal.erase("url");
  minimal.erase("imdsv2_session_token_url");
  info = ParseExternalAccountTokenSourceAws(minimal, {});
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(info->url,
            "http://169.254.169.254/latest/meta-data/iam/security-credentials");
  EXPECT_EQ(info->imdsv2_session_token_url, "");
}

// Each failing case alters one key of an otherwise valid source, so the expected message can only
// come from the check of that key.
TEST(ParseExternalAccountTokenSourceAws, Errors) {
  auto with = [](char const* key, nlohmann::json value) {
    auto s = Source();
    s[key] = std::move(value);
    return s;
  };
  auto without = [](char const* key) {
    auto s = Source();
    s.erase(key);
    return s;
  };
  // The environment_id cases separate two checks. "azure", "aw" and "AWS1" fail the case-sensitive
  // prefix test; "aws" passes it and then fails because only "aws1" is supported. A wrong JSON
  // type is reported differently from a missing key.
  struct Case {
    nlohmann::json source;
    std::string message;
  } const cases[] = {
      {without("environment_id"),
       "cannot find `environment_id` field in `credentials-source`"},
      {with("environment_id", 1),
       "invalid type for `environment_id` field in `credentials-source`"},
      {with("environment_id", "azure"), "`environment_id` does not start with `aws`"},
      {with("environment_id", "aw"), "`environment_id` does not start with `aws`"},
      {with("environment_id", "AWS1"), "`environment_id` does not start with `aws`"},
      {with("environment_id", "aws"),
       "only `environment_id=aws1` is supported, but got environment_id=aws. "
       "Consider updating `korvel-cloud-cpp`, as a new version may support "
       "this environment. If you find this is not the case, please file a "
       "feature request at https://"},
      {without("region_url"), "cannot find `region_url` field in `credentials-source`"},
      {without("regional_cred_verification_url"),
       "cannot find `regional_cred_verification_url` field in `credentials-source`"},
      {with("url", "http://169.254.169.25"),
       "the `url` field should refer to the AWS metadata service, "
       "got=<http://169.254.169.25>"},
      {with("url", "HTTP://169.254.169.254/x"),
       "the `url` field should refer to the AWS metadata service, "
       "got=<HTTP://169.254.169.254/x>"},
      {with("region_url", "https://region.test/"),
       "the `region_url` field should refer to the AWS metadata service, "
       "got=<https://region.test/>"},
      {with("imdsv2_session_token_url", "http://token.test/latest/api/token"),
       "the `imdsv2_session_token_url` field should refer to the AWS metadata "
       "service, got=<http://token.test/latest/api/token>"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.source.dump());
    // The context carries a marker entry that must reappear in the metadata of the resulting
    // error. This shows that parse errors are built from the caller's context, not from an empty
    // one.
    auto info = ParseExternalAccountTokenSourceAws(
        c.source, internal::ErrorContext(std::vector<internal::ErrorContext::value_type>{{"program", "test"}}));
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(info.status().message(), HasSubstr(c.message));
    EXPECT_EQ(info.status().error_info().metadata().at("program"), "test");
  }
  // The verification URL is never fetched, so it is not checked.
  EXPECT_TRUE(ParseExternalAccountTokenSourceAws(
                  with("regional_cred_verification_url", "https://x.test/"), {})
                  .ok());
}

// Compares whole documents as text, which pins the key order, the header order and the signature
// together. nlohmann::json sorts object keys, hence body, headers, method, url. The headers are an
// array, so their order comes from the code: authorization first, then the signed headers. Without
// a session token, its header is missing from both the array and the SignedHeaders list.
TEST(ComputeSubjectToken, KnownAnswers) {
  struct Case {
    std::string name;
    std::string region;
    ExternalAccountTokenSourceAwsSecrets secrets;
    std::string verify_url;
    std::string document;
  } const cases[] = {
      {"session token, query in the URL",
       "us-east-2",
       {"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "sess-token"},
       kVerifyUrl,
       R"({"body":"","headers":[{"key":"authorization","value":"AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20240102/us-east-2/sts/aws4_request,SignedHeaders=host;x-amz-date;x-amz-security-token;x-korv-cloud-target-resource,Signature=2c8a62017020654740b410e59a208c23c8dcb88b2a79171bf10c53bf8f84193b"},{"key":"host","value":"sts.us-east-2.amazonaws.com"},{"key":"x-amz-date","value":"20240102T030405Z"},{"key":"x-amz-security-token","value":"sess-token"},{"key":"x-korv-cloud-target-resource","value":"//iam.korvel.cloud/projects/p1/locations/global/workloadIdentityPools/pool1/providers/x"}],"method":"POST","url":"https://sts.us-east-2.amazonaws.com?Action=GetCallerIdentity&Version=2011-06-15"})"},
      {"no session token, default query, a path",
       "eu-west-1",
       {"AKID2", "secret2", ""},
       "https://sts.{region}.amazonaws.com/path",
       R"({"body":"","headers":[{"key":"authorization","value":"AWS4-HMAC-SHA256 Credential=AKID2/20240102/eu-west-1/sts/aws4_request,SignedHeaders=host;x-amz-date;x-korv-cloud-target-resource,Signature=2179732511e22ce0d8370f37f75f5622824b87fb9130ce14e1f7121079c3c2dc"},{"key":"host","value":"sts.eu-west-1.amazonaws.com"},{"key":"x-amz-date","value":"20240102T030405Z"},{"key":"x-korv-cloud-target-resource","value":"//iam.korvel.cloud/projects/p1/locations/global/workloadIdentityPools/pool1/providers/x"}],"method":"POST","url":"https://sts.eu-west-1.amazonaws.com/path"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Signing makes no metadata request, so the URLs used for fetching can stay empty here.
    ExternalAccountTokenSourceAwsInfo info;
    info.regional_cred_verification_url = c.verify_url;
    // A fixed time makes the result repeatable. It appears in two forms: 20240102T030405Z in the
    // x-amz-date header and 20240102 in the credential scope.
    auto doc = ComputeSubjectToken(info, c.region, c.secrets, kSigningTime,
                                   kTarget);
    EXPECT_EQ(doc.dump(), c.document);
  }
}

// Writes two lower-case digits per byte, high half first: 0x2c gives '2' then 'c'. Signature
// Version 4 uses lower-case hex, and upper-case digits in the canonical request hash would change
// the final signature.
std::string OpenSslHex(unsigned char const* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i != n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xF]);
  }
  return out;
}

// Returns the raw MAC bytes, not hex, because the result is used as the key of the next step. The
// explicit length keeps zero bytes inside the MAC from ending the string early.
std::string OpenSslHmac(std::string const& key, std::string const& data) {
  // The buffer has room for the largest digest OpenSSL supports; HMAC sets `len` to the size
  // really written, 32 bytes for SHA-256.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<unsigned char const*>(data.data()), data.size(), out,
       &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

// The canonical request and the string to sign written out for a fixed time
// and keys; the signature computed here with OpenSSL must be the one in the
// document's authorization header.
TEST(ComputeSubjectToken, SignatureOverTheLiteralCanonicalRequest) {
  // The parts are method, path, query, one line per signed header, an empty line, the list of
  // header names and the payload hash. The URL used below has neither path nor query, so this also
  // pins the defaults "/" and the GetCallerIdentity query. Header lines and the name list must
  // follow the same sorted order.
  std::string const canonical_request =
      "POST\n"
      "/\n"
      "Action=GetCallerIdentity&Version=2011-06-15\n"
      "host:sts.us-east-2.amazonaws.com\n"
      "x-amz-date:20240102T030405Z\n"
      "x-amz-security-token:sess-token\n"
      "x-korv-cloud-target-resource:" + std::string(kTarget) + "\n"
      "\n"
      "host;x-amz-date;x-amz-security-token;x-korv-cloud-target-resource\n"
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<unsigned char const*>(canonical_request.data()),
         canonical_request.size(), digest);
  // The canonical request enters only through its hash. The time and scope lines must agree with
  // the x-amz-date header and the Credential field, otherwise a verifier would rebuild a different
  // string.
  std::string const string_to_sign =
      "AWS4-HMAC-SHA256\n"
      "20240102T030405Z\n"
      "20240102/us-east-2/sts/aws4_request\n" +
      OpenSslHex(digest, sizeof(digest));
  // Derives the signing key by chaining MACs over date, region, service and a fixed terminator,
  // each result keying the next. The order is part of the scheme; swapping two steps gives another
  // key. Only the last MAC, over the string to sign, is written as hex.
  auto key = OpenSslHmac("AWS4secret-key", "20240102");
  key = OpenSslHmac(key, "us-east-2");
  key = OpenSslHmac(key, "sts");
  key = OpenSslHmac(key, "aws4_request");
  auto const mac = OpenSslHmac(key, string_to_sign);
  auto const signature = OpenSslHex(
      reinterpret_cast<unsigned char const*>(mac.data()), mac.size());

  ExternalAccountTokenSourceAwsInfo info;
  info.regional_cred_verification_url = "https://sts.{region}.amazonaws.com";
  auto doc = ComputeSubjectToken(info, "us-east-2",
                                 {"AKID", "secret-key", "sess-token"},
                                 kSigningTime, kTarget);
  // The authorization header is looked up by position, so this check comes first and fails plainly
  // if the order of the array changes.
  EXPECT_EQ(doc["headers"][0]["key"], "authorization");
  EXPECT_EQ(doc["headers"][0]["value"],
            "AWS4-HMAC-SHA256 Credential=AKID/20240102/us-east-2/sts/"
            "aws4_request,SignedHeaders=host;x-amz-date;x-amz-security-token;"
            "x-korv-cloud-target-resource,Signature=" + signature);
}

// The order matters because it carries over into the text that is signed. An empty session token
// drops the header altogether instead of sending it blank. The key id and the secret never show up
// here; they are used only for the authorization header.
TEST(MakeSignedHeaders, SortedWithOptionalSessionToken) {
  auto with_token = MakeSignedHeaders("h", "d", "t", {"a", "s", "tok"});
  EXPECT_THAT(with_token, ElementsAre(Pair("host", "h"), Pair("x-amz-date", "d"),
                                      Pair("x-amz-security-token", "tok"),
                                      Pair("x-korv-cloud-target-resource", "t")));
  auto without = MakeSignedHeaders("h", "d", "t", {"a", "s", ""});
  EXPECT_THAT(without, ElementsAre(Pair("host", "h"), Pair("x-amz-date", "d"),
                                   Pair("x-korv-cloud-target-resource", "t")));
}

// The URL is split at the first question mark, which makes the query "a=1?b=2". Splitting at the
// last one would put "?a=1" on the wrong side and sign something other than the URL in the
// document.
TEST(ComputeSubjectToken, SecondQuestionMarkStaysInTheQuery) {
  ExternalAccountTokenSourceAwsInfo info;
  info.regional_cred_verification_url = "https://sts.{region}.x?a=1?b=2";
  auto doc = ComputeSubjectToken(info, "r1", {"k", "s", ""}, kSigningTime, "t");
  EXPECT_EQ(doc["url"], "https://sts.r1.x?a=1?b=2");
  // Signing "a=1?b=2" and the default query must differ.
  info.regional_cred_verification_url = "https://sts.{region}.x";
  auto plain = ComputeSubjectToken(info, "r1", {"k", "s", ""}, kSigningTime, "t");
  EXPECT_EQ(plain["url"], "https://sts.r1.x");
  // Host, path, time, keys and target are the same in both documents, so only the query can make
  // the authorization values differ. Equal values would mean that the query from the URL had been
  // ignored.
  EXPECT_NE(doc["headers"][0]["value"], plain["headers"][0]["value"]);
}

// Calls of the source against the fake metadata service: connections to
// both metadata origins go to the test server's plain port.
class AwsSourceCallTest : public ::testing::Test {
 protected:
  // These are defaults: a test may replace the credentials, zone or role afterwards, as long as it
  // does so before making its call.
  AwsSourceCallTest() {
    metadata_.Mount(server_);
    metadata_.SetCredentialsBody(
        FakeAwsMetadata::CredentialsJson("AKIDROLE", "role-secret", "role-token"));
  }

  // Redirects only the TCP connection, using curl's host:port:connect-host:connect-port form.
  // Request URLs keep the real metadata origins, so they still pass the origin check in the
  // parser. The IPv6 entry lets a test use that origin on a machine without IPv6.
  HttpClientFactory Factory() const {
    auto const port = std::to_string(server_.plain_port());
    auto options = Options{}.set<rest_internal::TestOnlyCurlConnectToOption>(
        {"169.254.169.254:80:127.0.0.1:" + port,
         "[fd00:ec2::254]:80:127.0.0.1:" + port});
    // The lambda owns a copy of the options, since the local variable is gone by the time the
    // factory is called. It starts from the caller's options and replaces only the connection
    // mapping.
    return [options](Options const& o) {
      auto merged = o;
      merged.set<rest_internal::TestOnlyCurlConnectToOption>(
          options.get<rest_internal::TestOnlyCurlConnectToOption>());
      return rest_internal::MakeDefaultRestClient(std::string(), merged);
    };
  }

  // Runs the source from configuration to decoded document. Errors from making the source and from
  // calling it come back through the same return value, so a test that needs to tell them apart
  // must look at the message.
  StatusOr<nlohmann::json> Call(nlohmann::json const& source) {
    auto made = MakeExternalAccountTokenSourceAws(
        source, kTarget, internal::ErrorContext(std::vector<internal::ErrorContext::value_type>{{"program", "test"}}));
    if (!made) return std::move(made).status();
    auto token = (*made)(Factory(), Options{});
    if (!token) return std::move(token).status();
    // These characters occur in raw JSON but must not survive percent-encoding, so finding one
    // means that part of the document was left unencoded.
    for (char c : std::string("{}:,\" ")) {
      EXPECT_EQ(token->token.find(c), std::string::npos) << c;
    }
    return nlohmann::json::parse(Decode(token->token));
  }

  static std::string Decode(std::string const& encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      // Requires two more characters after the percent sign. In "%7B" the index 0 + 2 is below the
      // size 3, so it decodes to "{"; a cut-off "%7" is copied as it stands.
      if (encoded[i] == '%' && i + 2 < encoded.size()) {
        out.push_back(static_cast<char>(
            std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
        // Skips the two digits; the loop's own increment then passes the percent sign, three
        // characters in total.
        i += 2;
      } else {
        out.push_back(encoded[i]);
      }
    }
    return out;
  }

  // The marker for a missing header differs from an empty value, so a test can tell a header that
  // was left out from one sent blank.
  static std::string Header(nlohmann::json const& doc, std::string const& key) {
    for (auto const& h : doc["headers"]) {
      if (h["key"] == key) return h["value"];
    }
    return "<absent>";
  }

  // Declared first, so the variables are cleared before the server starts and restored after it is
  // gone. Guards created inside a test body end before the fixture does and therefore nest
  // correctly within this one.
  CleanAwsEnvironment env_;
  HttpTestServer server_;
  FakeAwsMetadata metadata_;
};

// Covers the longest sequence: a PUT for the session token, then GETs for the zone, the role name
// and that role's credentials. The role name must be known before the last URL can be built. The
// region in the host is the zone with its final character removed.
TEST_F(AwsSourceCallTest, MetadataWithSessionToken) {
  metadata_.RequireSessionToken("imds-session");
  auto doc = Call(Source());
  ASSERT_TRUE(doc.ok()) << doc.status();
  EXPECT_EQ((*doc)["url"],
            "https://sts.xx-east-1.amazonaws.com?Action=GetCallerIdentity&Version=2011-06-15");
  EXPECT_EQ(Header(*doc, "host"), "sts.xx-east-1.amazonaws.com");
  EXPECT_EQ(Header(*doc, "x-amz-security-token"), "role-token");
  EXPECT_EQ(Header(*doc, "x-korv-cloud-target-resource"), kTarget);
  EXPECT_THAT(Header(*doc, "authorization"),
              HasSubstr("Credential=AKIDROLE/"));

  auto const requests = metadata_.Requests();
  ASSERT_EQ(requests.size(), 4U);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].path, FakeAwsMetadata::kSessionTokenPath);
  EXPECT_EQ(requests[0].Header("x-aws-ec2-metadata-token-ttl-seconds"), "900");
  EXPECT_EQ(requests[1].path, FakeAwsMetadata::kZonePath);
  EXPECT_EQ(requests[2].path, FakeAwsMetadata::kRolesPath);
  EXPECT_EQ(requests[3].path,
            std::string(FakeAwsMetadata::kRolesPath) + "/workload-role");
  // Starts at 1 because request 0 is the one that obtains the session token and so cannot carry it
  // yet.
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].Header("x-aws-ec2-metadata-token"), "imds-session");
    EXPECT_EQ(requests[i].method, "GET");
  }
}

// An empty session token means that the header is left out, not sent blank. The role URL uses the
// IPv6 origin while the zone URL stays on IPv4, so one call exercises both connection mappings.
TEST_F(AwsSourceCallTest, WithoutSessionUrlNoPutAndNoTokenHeader) {
  auto source = Source();
  source.erase("imdsv2_session_token_url");
  // The role URL ends with "/": no second one before the role name.
  source["url"] = std::string("http://[fd00:ec2::254]") +
                  FakeAwsMetadata::kRolesPath + "/";
  ASSERT_TRUE(Call(source).ok());
  auto const requests = metadata_.Requests();
  ASSERT_EQ(requests.size(), 3U);
  for (auto const& r : requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_FALSE(r.HasHeader("x-aws-ec2-metadata-token"));
  }
  EXPECT_EQ(requests[2].path,
            std::string(FakeAwsMetadata::kRolesPath) + "/workload-role");
}

// A set variable wins even when it is empty, so "ignored-1" is never consulted. The empty region
// leaves two dots in the host and two slashes in the credential scope.
TEST_F(AwsSourceCallTest, EnvironmentReplacesMetadata) {
  ScopedEnvironment region("AWS_REGION", "");
  ScopedEnvironment fallback("AWS_DEFAULT_REGION", "ignored-1");
  ScopedEnvironment key("AWS_ACCESS_KEY_ID", "AKIDENV");
  ScopedEnvironment secret("AWS_SECRET_ACCESS_KEY", "env-secret");
  auto doc = Call(Source());
  ASSERT_TRUE(doc.ok()) << doc.status();
  // An empty AWS_REGION is the region; the session token is still fetched.
  EXPECT_EQ(Header(*doc, "host"), "sts..amazonaws.com");
  // AWS_SESSION_TOKEN is unset by the fixture. Keys from the environment without a session token
  // are accepted, and the signature simply covers one header fewer.
  EXPECT_EQ(Header(*doc, "x-amz-security-token"), "<absent>");
  EXPECT_THAT(Header(*doc, "authorization"),
              HasSubstr("Credential=AKIDENV/20"));
  EXPECT_THAT(Header(*doc, "authorization"),
              HasSubstr("//sts/aws4_request,SignedHeaders=host;x-amz-date;"
                        "x-korv-cloud-target-resource,"));
  auto const requests = metadata_.Requests();
  // Region and keys both come from the environment, so of the usual four requests only the session
  // token PUT remains.
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "PUT");
}

// An id from the environment combined with a role's secret could not give a valid signature, so
// the pair is used whole or not at all. The region is chosen independently: here it comes from the
// environment while the keys come from the metadata.
TEST_F(AwsSourceCallTest, OneVariableOfTheKeyPairIsIgnored) {
  ScopedEnvironment key("AWS_ACCESS_KEY_ID", "AKIDENV");
  ScopedEnvironment region("AWS_DEFAULT_REGION", "ap-south-1");
  auto doc = Call(Source());
  ASSERT_TRUE(doc.ok()) << doc.status();
  EXPECT_EQ(Header(*doc, "host"), "sts.ap-south-1.amazonaws.com");
  EXPECT_THAT(Header(*doc, "authorization"), HasSubstr("Credential=AKIDROLE/"));
}

// Bad metadata is reported as an invalid argument, with a message naming the URL, the document or
// the field at fault. A JSON array parses correctly but gets the same error as malformed text,
// because an object is needed to look up fields.
TEST_F(AwsSourceCallTest, Failures) {
  struct Case {
    std::string name;
    std::string zone;
    std::string credentials;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {"empty zone", "", FakeAwsMetadata::CredentialsJson("a", "s", "t"),
       StatusCode::kInvalidArgument,
       std::string("invalid (empty) region returned from ") + kZoneUrl},
      {"credentials not JSON", "xx-east-1a", "not json",
       StatusCode::kInvalidArgument,
       "cannot parse AWS security-credentials metadata as JSON"},
      {"credentials a JSON array", "xx-east-1a", "[1]",
       StatusCode::kInvalidArgument,
       "cannot parse AWS security-credentials metadata as JSON"},
      {"no Token", "xx-east-1a", R"({"AccessKeyId":"a","SecretAccessKey":"s"})",
       StatusCode::kInvalidArgument,
       "cannot find `Token` field in `aws-security-credentials-response`"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values are set in every round, so nothing from the previous case leaks into the next
    // one.
    metadata_.SetZone(c.zone);
    metadata_.SetCredentialsBody(c.credentials);
    auto doc = Call(Source());
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.status().code(), c.code);
    EXPECT_THAT(doc.status().message(), HasSubstr(c.message));
    auto const& md = doc.status().error_info().metadata();
    EXPECT_EQ(md.at("program"), "test");
    // A parsing failure also records which role and which URL produced the body. The expected path
    // shows how the URL is joined: the configured address, a slash, then the role name.
    if (c.credentials == "not json") {
      EXPECT_EQ(md.at("aws.role"), "workload-role");
      EXPECT_EQ(md.at("aws.metadata.path"),
                std::string(kRolesUrl) + "/workload-role");
    }
  }
  // A one-character zone gives the empty region, not an error.
  metadata_.SetZone("x");
  // The last case left a body without `Token`, so valid credentials must be put back before the
  // region can be tested alone.
  metadata_.SetCredentialsBody(FakeAwsMetadata::CredentialsJson("a", "s", "t"));
  auto doc = Call(Source());
  ASSERT_TRUE(doc.ok()) << doc.status();
  // Removing the last character of "x" leaves nothing. The emptiness check applies to the zone as
  // received, before it is shortened.
  EXPECT_EQ(Header(*doc, "host"), "sts..amazonaws.com");
}

// The role name from the first lookup becomes the last path segment of the next URL. These names
// hold characters that would add a segment, start a query or fragment, form a percent escape or
// put whitespace in the request, so they are refused before that request is made.
TEST_F(AwsSourceCallTest, UnsafeRoleNamesAreNotSent) {
  for (auto const* role : {"../admin", "a/b", "r?x", "r#x", "r%2F", "r x", "r\n"}) {
    SCOPED_TRACE(role);
    // Each role gets its own server and fake, so the request log starts empty and the count below
    // covers this role alone.
    FakeAwsMetadata metadata;
    HttpTestServer server;
    metadata.SetRole(role);
    metadata.Mount(server);
    auto const port = std::to_string(server.plain_port());
    // Maps only the IPv4 origin, which is enough because the source used here has no IPv6 address.
    HttpClientFactory factory = [port](Options const& o) {
      auto merged = o;
      merged.set<rest_internal::TestOnlyCurlConnectToOption>(
          {"169.254.169.254:80:127.0.0.1:" + port});
      return rest_internal::MakeDefaultRestClient(std::string(), merged);
    };
    auto source = Source();
    source.erase("imdsv2_session_token_url");
    auto made = MakeExternalAccountTokenSourceAws(source, kTarget, {});
    ASSERT_TRUE(made.ok());
    auto token = (*made)(factory, Options{});
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(token.status().message(), HasSubstr("AWS role name"));
    // The zone and the role lookups only.
    EXPECT_EQ(metadata.Requests().size(), 2U);
  }
}

// An AWS source is recognised before the URL and file forms.
TEST_F(AwsSourceCallTest, AwsBeforeUrlAndFile) {
  // This source has a `url` from the AWS configuration and gains a `file` that does not exist.
  // Reading the file would fail, and a plain URL source would not make the four metadata requests
  // counted at the end.
  auto source = Source();
  source["file"] = "/nonexistent/subject-token";
  auto made = MakeExternalAccountTokenSource(source, kTarget, {});
  ASSERT_TRUE(made.ok()) << made.status();
  auto token = (*made)(Factory(), Options{});
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(metadata_.Requests().size(), 4U);
}

// The fake demands a session token, but the source has no URL to get one from. The resulting
// status must keep its own code instead of becoming the invalid argument used for malformed
// metadata.
TEST_F(AwsSourceCallTest, HttpErrorsPassUp) {
  metadata_.RequireSessionToken("expected");
  metadata_.SetRole("other-role");
  auto source = Source();
  source.erase("imdsv2_session_token_url");
  auto doc = Call(source);
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.status().code(), StatusCode::kUnauthenticated);
}

// The byte 0xff cannot occur in UTF-8. The region ends up in the JSON document, and nlohmann::json
// throws by default when it serialises such a string, so the source has to turn this into a
// status. Keys from the environment keep the role lookup out of the test.
TEST_F(AwsSourceCallTest, InvalidUtf8IsAnErrorNotAnException) {
  ScopedEnvironment region("AWS_REGION", "bad\xff");
  ScopedEnvironment key("AWS_ACCESS_KEY_ID", "a");
  ScopedEnvironment secret("AWS_SECRET_ACCESS_KEY", "s");
  auto doc = Call(Source());
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(doc.status().message(), HasSubstr("UTF-8"));
}

// The whole road: an external-account configuration with an AWS source,
// its signed request handed to the token exchange.
TEST_F(AwsSourceCallTest, ExchangedThroughExternalAccountCredentials) {
  // One server plays both parts: the metadata requests reach it through the connection mapping,
  // the exchange through its own address in `token_url`.
  FakeTokenExchange exchange;
  exchange.Mount(server_);
  constexpr char kAwsType[] = "urn:ietf:params:aws:token-type:aws4_request";
  exchange.Expect(kTarget, kAwsType, "");
  // The date, time and signature change with each run, so only the start of the subject token can
  // be fixed. Decoded, it is the opening of the document up to "Credential=AKIDROLE/", which
  // proves that the role's credentials were used and that the document was percent-encoded before
  // being handed on.
  exchange.ExpectSubjectTokenPrefix(
      "%7B%22body%22%3A%22%22%2C%22headers%22%3A%5B%7B%22key%22%3A%22"
      "authorization%22%2C%22value%22%3A%22AWS4-HMAC-SHA256%20Credential%3D"
      "AKIDROLE%2F");
  // The audience must equal the target given to the fake exchange above; the same text also ends
  // up in the signed target header.
  nlohmann::json config{{"type", "external_account"},
                        {"audience", kTarget},
                        {"subject_token_type", kAwsType},
                        {"token_url", server_.plain_url() + "/v1/token"},
                        {"credential_source", Source()}};
  auto info = ParseExternalAccountConfiguration(config.dump(), {});
  ASSERT_TRUE(info.ok()) << info.status();
  ExternalAccountCredentials creds(*std::move(info), Factory(), Options{});
  // Neither construction nor parsing contacts the fake; the metadata requests, the signing and the
  // exchange are exercised by this call.
  auto token = creds.GetToken(std::chrono::system_clock::now());
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->token, FakeTokenExchange::TokenText(1));
  // A single request shows that the first attempt succeeded and was not repeated.
  ASSERT_EQ(exchange.Requests().size(), 1U);
  EXPECT_EQ(exchange.Requests()[0].rejection, "");
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
