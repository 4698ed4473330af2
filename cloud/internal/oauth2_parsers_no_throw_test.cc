// Every parser of the REST transport and the credentials, over documents in
// which each member, at any depth, in turn takes a value of another kind:
// each returns a value or a status, never an exception.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "absl/strings/str_replace.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/json_parsing.h"
#include "cloud/internal/oauth2_application_default_credentials.h"
#include "cloud/internal/oauth2_authorized_user_credentials.h"
#include "cloud/internal/oauth2_external_account_credentials.h"
#include "cloud/internal/oauth2_external_account_token_source_aws.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/oauth2_impersonate_service_account_credentials.h"
#include "cloud/internal/oauth2_kvsr_service_account_credentials.h"
#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"
#include "cloud/internal/oauth2_service_account_key.h"
#include "cloud/internal/oauth2_token_response.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/rest_parse_json_error.h"
#include "testing/client/fake_rest_client.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestAnswer;
using ::korvel::cloud::testing_util::MakeFakeRestResponse;

// Passed to the token parsers as the current time, so results do not depend on when the test runs.
auto const kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));

// Placeholders replaced after serialising, for values a JSON library will
// not write: invalid UTF-8 and integers beyond 64 bits.
constexpr char kBadUtf8Marker[] = "@@bad-utf8@@";
constexpr char kHugeMarker[] = "@@huge@@";

// Eleven values that cover every JSON kind, with both ends of the 64-bit integer range, since a
// parser may narrow a number without checking it. The two markers are plain strings at this point
// and turn into their real text only in Serialise.
std::vector<nlohmann::json> Replacements() {
  return {nullptr,
          true,
          std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::uint64_t>::max(),
          -1,
          1.5,
          "text",
          nlohmann::json::array({1, "a"}),
          nlohmann::json::object({{"k", "v"}}),
          kBadUtf8Marker,
          kHugeMarker};
}

// Writes the document, then swaps the markers for text that dump() cannot produce: by default it
// throws on a string that is not valid UTF-8. The quotes belong to the pattern, so
// {"code":"@@huge@@"} becomes {"code":123456789012345678901234567890}, a bare number, while the
// bad UTF-8 keeps its quotes and stays a string.
std::string Serialise(nlohmann::json const& j) {
  auto text = j.dump();
  return absl::StrReplaceAll(
      text, {{std::string("\"") + kBadUtf8Marker + "\"", "\"\xff\xfe\xc3\""},
             {std::string("\"") + kHugeMarker + "\"",
              "123456789012345678901234567890"}});
}

// Every document with one value (at any depth) replaced, plus a few whole
// texts that are not documents.
void Mutate(nlohmann::json const& root, nlohmann::json& node,
            std::vector<std::string>& out) {
  // A scalar has no children and ends the recursion; its own replacement was done by the caller's
  // visit. A scalar root is therefore not mutated at all.
  if (!node.is_object() && !node.is_array()) return;
  // `child` refers into the tree under `root`, so assigning to it changes what Serialise(root)
  // writes. For {"a":{"b":1}} this yields 11 texts with "a" replaced, then 11 with "b" replaced
  // inside the restored "a".
  auto const visit = [&](nlohmann::json& child) {
    auto const saved = child;
    for (auto const& r : Replacements()) {
      child = r;
      out.push_back(Serialise(root));
    }
    // Restore before going deeper. Otherwise the recursion would walk the last replacement instead
    // of the real subtree, and later texts would carry more than one change.
    child = saved;
    Mutate(root, child, out);
  };
  if (node.is_object()) {
    // Only values are replaced, not keys, and each is put back before the next, so the iteration
    // runs over an object whose set of members stays the same.
    for (auto& kv : node.items()) visit(kv.value());
  } else {
    for (auto& e : node) visit(e);
  }
}

// Takes the document by value because Mutate edits it in place, and passes it as both root and
// starting node. The unchanged document comes first, which the test relies on. An object with n
// values at all depths gives 8 + 11n texts: itself, seven fixed ones (empty, truncated, invalid
// UTF-8, a number beyond a double) and the mutations.
std::vector<std::string> Corpus(nlohmann::json base) {
  std::vector<std::string> out = {Serialise(base), "", "null", "[]", "{",
                                  "\"\xff\"", "1e999999", "{\"a\":\"\xff\"}"};
  Mutate(base, base, out);
  return out;
}

// Wraps a text as the body of a successful answer, for the parsers that take a response rather
// than a string.
std::unique_ptr<rest_internal::RestResponse> Response(std::string body) {
  FakeRestAnswer answer;
  answer.status_code = 200;
  answer.body = std::move(body);
  return MakeFakeRestResponse(std::move(answer));
}

// One parser under test. `base` must be a document the parser accepts, because the test first
// checks that it parses, and `parse` reduces the parser's own result type to a Status so that all
// cases share one signature.
struct ParserCase {
  std::string name;
  nlohmann::json base;
  std::function<Status(std::string const&)> parse;
};

// The table of parsers. Each base document fills in optional members as well as needed ones where
// it can, since a member that is absent here is never mutated.
std::vector<ParserCase> Parsers() {
  auto const pem = testing_util::TestRsaKey().private_pem;
  auto const ec = testing_util::TestEcP256Key().private_pem;
  // The lambdas below capture this by copy, because they run after this function has returned and
  // its locals are gone.
  internal::ErrorContext const context(
      std::vector<internal::ErrorContext::value_type>{{"k", "v"}});
  // Shared by four parsers, so each of them has to accept this whole set of members, including any
  // it does not read.
  nlohmann::json const token_answer = {
      {"access_token", "a"}, {"expires_in", 3600}, {"token_type", "Bearer"},
      {"issued_token_type", "x"}};
  return {
      {"ParseJsonError",
       {{"error",
         {{"code", 403},
          {"message", "m"},
          {"status", "PERMISSION_DENIED"},
          {"details",
           {{{"@type", "type.googleapis.com/korvel.rpc.ErrorInfo"},
             {"reason", "r"},
             {"domain", "d"},
             {"metadata", {{"a", "b"}}}}}}}}},
       [](std::string const& s) {
         (void)rest_internal::ParseJsonError(403, s);
         // The parsed error is dropped and OK returned whatever the text was, so this case can
         // fail only by an exception.
         return Status();
       }},
      {"ParseServiceAccountRefreshResponseBody", token_answer,
       [](std::string const& s) {
         return ParseServiceAccountRefreshResponseBody(s, kNow).status();
       }},
      {"ParseKVSRRefreshResponseBody", token_answer,
       [](std::string const& s) {
         return ParseKVSRRefreshResponseBody(s, kNow).status();
       }},
      {"KVSRServiceAccountCredentials::ParseRefreshResponse", token_answer,
       [](std::string const& s) {
         auto r = Response(s);
         return KVSRServiceAccountCredentials::ParseRefreshResponse(*r, kNow)
             .status();
       }},
      {"ParseHaldenRefreshResponse", token_answer,
       [](std::string const& s) {
         auto r = Response(s);
         return ParseHaldenRefreshResponse(*r, kNow).status();
       }},
      {"ParseMetadataServerResponse",
       {{"email", "sa@p.example"}, {"scopes", {"s1", "s2"}}},
       [](std::string const& s) {
         auto r = Response(s);
         return ParseMetadataServerResponse(*r).status();
       }},
      {"ParseKVSRServiceAccountCredentials",
       {{"project", "p"},
        {"private_key_id", "k"},
        {"private_key", ec},
        {"name", "n"},
        {"ca_cert_path", ""},
        {"token_uri", "https://t.example/token"}},
       [](std::string const& s) {
         return ParseKVSRServiceAccountCredentials(s, "test").status();
       }},
      {"ParseAuthorizedUserCredentials",
       {{"type", "authorized_user"},
        {"client_id", "c"},
        {"client_secret", "s"},
        {"refresh_token", "r"},
        {"token_uri", "https://t.example/token"},
        {"universe_domain", "korvel.cloud"}},
       [](std::string const& s) {
         return ParseAuthorizedUserCredentials(s, "test",
                                               internal::kOAuth2TokenEndpoint)
             .status();
       }},
      {"ParseServiceAccountCredentials",
       {{"type", "service_account"},
        {"project_id", "p"},
        {"private_key_id", "k"},
        {"private_key", pem},
        {"client_email", "sa@p.example"},
        {"token_uri", "https://t.example/token"},
        {"universe_domain", "korvel.cloud"}},
       [](std::string const& s) {
         return ParseServiceAccountCredentials(s, "test",
                                               internal::kOAuth2TokenEndpoint)
             .status();
       }},
      {"ParseImpersonatedServiceAccountCredentials",
       {{"type", "impersonated_service_account"},
        {"service_account_impersonation_url",
         "https://iamcredentials.korvel.cloud/v1/projects/-/serviceAccounts/"
         "sa@p.example:generateAccessToken"},
        {"delegates", {"d1"}},
        {"source_credentials",
         {{"type", "authorized_user"},
          {"client_id", "c"},
          {"client_secret", "s"},
          {"refresh_token", "r"}}}},
       [](std::string const& s) {
         return ParseImpersonatedServiceAccountCredentials(s, "test").status();
       }},
      {"ParseGenerateAccessTokenResponseBody",
       {{"accessToken", "a"}, {"expireTime", "2026-01-01T00:00:00Z"}},
       [context](std::string const& s) {
         return ParseGenerateAccessTokenResponseBody(s, context).status();
       }},
      {"ParseAllowedLocationsResponseBody",
       {{"locations", {"us-east1"}}, {"encodedLocations", "0x1"}},
       [context](std::string const& s) {
         return ParseAllowedLocationsResponseBody(s, context).status();
       }},
      {"GetUniverseDomainFromCredentialsJson",
       {{"universe_domain", "korvel.cloud"}},
       [](std::string const& s) {
         // With `false` as the third argument malformed text gives a discarded value instead of an
         // exception. A throw from this line would otherwise be blamed on the function under test,
         // which now also has to cope with a discarded value.
         auto j = nlohmann::json::parse(s, nullptr, false);
         return GetUniverseDomainFromCredentialsJson(j).status();
       }},
      {"ParseExternalAccountConfiguration (URL source)",
       {{"type", "external_account"},
        {"audience", "//iam.korvel.cloud/locations/global/workforcePools/wf/x"},
        {"subject_token_type", "urn:ietf:params:oauth:token-type:jwt"},
        {"token_url", "https://sts.korvel.cloud/v1/token"},
        {"service_account_impersonation_url",
         "https://iamcredentials.korvel.cloud/v1/projects/-/serviceAccounts/"
         "sa@p.example:generateAccessToken"},
        {"service_account_impersonation", {{"token_lifetime_seconds", 600}}},
        {"workforce_pool_user_project", "p"},
        {"credential_source",
         {{"url", "https://subject.example/token"},
          {"headers", {{"Metadata", "True"}}},
          {"format", {{"type", "json"}, {"subject_token_field_name", "t"}}}}}},
       [](std::string const& s) {
         // The same parser is listed twice because the two credential sources have different
         // members: headers and a format here, an environment id and region URLs in the next case.
         // One base document could not reach both.
         return ParseExternalAccountConfiguration(s, {}).status();
       }},
      {"ParseExternalAccountConfiguration (AWS source)",
       {{"type", "external_account"},
        {"audience", "//iam.korvel.cloud/projects/p/locations/global/x"},
        {"subject_token_type", "urn:ietf:params:aws:token-type:aws4_request"},
        {"token_url", "https://sts.korvel.cloud/v1/token"},
        {"credential_source",
         {{"environment_id", "aws1"},
          {"region_url", "http://169.254.169.254/latest/meta-data/placement"},
          {"url", "http://169.254.169.254/latest/meta-data/iam"},
          {"regional_cred_verification_url", "https://sts.{region}.x"},
          {"imdsv2_session_token_url", "http://169.254.169.254/latest/api"}}}},
       [](std::string const& s) {
         return ParseExternalAccountConfiguration(s, {}).status();
       }},
      {"ParseExternalAccountTokenSourceAws",
       {{"environment_id", "aws1"},
        {"region_url", "http://[fd00:ec2::254]/latest/meta-data/placement"},
        {"regional_cred_verification_url", "https://sts.{region}.x"}},
       [context](std::string const& s) {
         // Parsed without exceptions, as for the universe domain above, so only the token source's
         // handling of the value is on trial.
         auto j = nlohmann::json::parse(s, nullptr, false);
         return ParseExternalAccountTokenSourceAws(j, context).status();
       }},
      {"LoadCredsFromString",
       {{"type", "authorized_user"},
        {"client_id", "c"},
        {"client_secret", "s"},
        {"refresh_token", "r"}},
       [](std::string const& s) {
         // Only the status of the load is kept; the credentials are dropped without being asked
         // for a token.
         return LoadCredsFromString(s, "test", Options{}, nullptr).status();
       }},
  };
}

// Runs every text of each parser's corpus. A mutated document may well still parse, for instance
// when "text" replaces another string, so the returned status is ignored and only an exception
// counts as a failure.
TEST(ParsersNoThrow, EveryMutationGivesAStatus) {
  for (auto const& parser : Parsers()) {
    // All parsers fail at the same lines below, so the trace is what tells them apart.
    SCOPED_TRACE(parser.name);
    auto const corpus = Corpus(parser.base);
    // Eight texts are there without any mutation, and a single replaced value brings 19, so this
    // fails if Mutate added nothing.
    EXPECT_GT(corpus.size(), 10U);
    // The unmutated document parses.
    EXPECT_TRUE(parser.parse(corpus.front()).ok()) << parser.parse(corpus.front());
    for (auto const& text : corpus) {
      // Catching here lets the loop go on to the remaining texts and name each one that threw; an
      // exception that left the test body would end it at the first.
      try {
        (void)parser.parse(text);
      } catch (std::exception const& ex) {
        ADD_FAILURE() << "threw " << ex.what() << " on " << text;
      } catch (...) {
        // Covers thrown objects that do not derive from std::exception and so have no message to
        // print.
        ADD_FAILURE() << "threw on " << text;
      }
    }
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
