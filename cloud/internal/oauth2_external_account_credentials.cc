/*
 * Turns a JSON configuration into an ExternalAccountInfo and uses that to obtain access tokens in
 * one or two HTTP steps. Parsing checks the fields, classifies the audience and picks a token
 * source; the source is not called until GetToken runs. GetToken fetches a subject token, posts it
 * to the token endpoint and either returns the exchanged token or passes it to
 * GetTokenImpersonation, whose token is then the result. No token is kept between calls, so each
 * GetToken repeats the whole path. Failures travel back as Status values, with the request's
 * context attached but the subject token left out.
 */
#include "cloud/internal/oauth2_external_account_credentials.h"

#include <regex>
#include <utility>

#include "absl/strings/str_split.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_external_account_token_source_aws.h"
#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"
#include "cloud/internal/oauth2_token_response.h"
#include "cloud/internal/oauth2_token_uri.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/internal/rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_response.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using internal::ErrorContext;
using internal::ErrorInfoBuilder;

constexpr char kFile[] = "credentials-file";
constexpr char kExchangeResponse[] = "token-exchange-response";

// The caller passes its own function and line, because __LINE__ in this body would name the helper
// instead of the place that failed.
ErrorInfoBuilder Builder(char const* function, int line,
                         ErrorContext const& context) {
  return internal::WithContext(ErrorInfoBuilder(__FILE__, line, function),
                               context);
}

// The function name is fixed, so this helper fits errors raised inside
// ParseExternalAccountConfiguration alone.
Status ParseError(std::string message, int line, ErrorContext const& context) {
  return internal::InvalidArgumentError(
      std::move(message),
      Builder("ParseExternalAccountConfiguration", line, context));
}

// The host name as a literal inside a pattern.
std::string EscapedHost(std::string const& host) {
  // Dots are the one pattern character handled here: a.b becomes a\.b. Left bare, a dot would
  // match any character, and a host such as aXb would pass for a.b.
  std::string out;
  for (char c : host) {
    if (c == '.') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

ExternalAccountAudiencePool ClassifyExternalAccountAudience(
    std::string const& audience) {
  // Both patterns are built once, on first use, and deliberately never destroyed, so a call during
  // program exit still finds them. The slash after the last group is required: an audience that
  // ends right after the pool id does not match.
  static auto const* const kWorkload = new std::regex(
      "//" + EscapedHost(internal::kIamHost) +
          "/projects/([^/]+)/locations/global/workloadIdentityPools/([^/]+)/",
      std::regex::ECMAScript | std::regex::optimize);
  static auto const* const kWorkforce = new std::regex(
      "//" + EscapedHost(internal::kIamHost) +
          "/locations/global/workforcePools/([^/]+)/",
      std::regex::ECMAScript | std::regex::optimize);
  std::smatch m;
  // The search is not anchored, so text may stand before and after the match. For
  // .../projects/p1/locations/global/workloadIdentityPools/pool1/providers/x the groups are p1 and
  // pool1.
  if (std::regex_search(audience, m, *kWorkload)) {
    return WorkloadIdentityPoolAudience{m[1].str(), m[2].str()};
  }
  if (std::regex_search(audience, m, *kWorkforce)) {
    return WorkforcePoolAudience{m[1].str()};
  }
  // An unknown audience is not an error. Its effect is that GetToken leaves out the user project,
  // as it does for workload pools.
  return std::monostate{};
}

StatusOr<ExternalAccountTokenSource> MakeExternalAccountTokenSource(
    nlohmann::json const& credentials_source, std::string const& audience,
    ErrorContext const& context) {
  // The errors of the individual factories are dropped in favour of this general one, since a
  // failed factory may just mean that the source is of another kind.
  auto fail = [&] {
    return internal::InvalidArgumentError(
        "unknown subject token source for external account",
        Builder("MakeExternalAccountTokenSource", __LINE__, context));
  };
  auto aws =
      MakeExternalAccountTokenSourceAws(credentials_source, audience, context);
  if (aws) return aws;
  // A source that names an AWS environment but is not a valid one must not
  // be mistaken for a URL source, whose "url" would then be its role URL.
  if (credentials_source.contains("environment_id")) return fail();
  // The order decides ties: an object that both remaining factories accept becomes a URL source.
  auto url = MakeExternalAccountTokenSourceUrl(credentials_source, context);
  if (url) return url;
  auto file = MakeExternalAccountTokenSourceFile(credentials_source, context);
  if (file) return file;
  return fail();
}

// There are three outcomes: an error, an empty optional when no impersonation is configured, or a
// filled config. Without the URL, service_account_impersonation is ignored and not even checked.
StatusOr<std::optional<ExternalAccountImpersonationConfig>>
GetExternalAccountImpersonationConfiguration(nlohmann::json const& json,
                                             ErrorContext const& context) {
  auto it = json.find("service_account_impersonation_url");
  if (it == json.end()) {
    return std::optional<ExternalAccountImpersonationConfig>();
  }
  if (!it->is_string()) {
    return internal::InvalidTypeError("service_account_impersonation_url",
                                      kFile, context);
  }
  auto const url = it->get<std::string>();
  std::string name;
  for (absl::string_view segment : absl::StrSplit(url, '/', absl::SkipEmpty())) {
    auto const colon = segment.find(':');
    if (colon != absl::string_view::npos) name = std::string(segment.substr(0, colon));
  }
  // The name stays empty when the URL has no colon at all, or when its last segment with a colon
  // begins with that colon.
  if (name.empty()) {
    return internal::InvalidArgumentError(
        "invalid service_account_impersonation_url; must conform to ZDR-3052",
        Builder("GetExternalAccountImpersonationConfiguration", __LINE__,
                context)
            .WithMetadata("service_account_impersonation_url", url));
  }
  std::int64_t lifetime = 3600;
  auto sai = json.find("service_account_impersonation");
  if (sai != json.end()) {
    if (!sai->is_object()) {
      return internal::InvalidTypeError("service_account_impersonation", kFile,
                                        context);
    }
    auto seconds = internal::ValidateIntField(
        *sai, "token_lifetime_seconds",
        "credentials-file.service_account_impersonation", 3600, context);
    if (!seconds) return std::move(seconds).status();
    lifetime = *seconds;
  }
  return std::make_optional(
      ExternalAccountImpersonationConfig{url, std::move(name), lifetime});
}

StatusOr<ExternalAccountInfo> ParseExternalAccountConfiguration(
    std::string const& configuration, ErrorContext const& context) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object.
  // Broken JSON and valid JSON of another kind, such as an array, thus share one error.
  auto const json = nlohmann::json::parse(configuration, nullptr, false);
  if (!json.is_object()) {
    return ParseError("external account configuration was not a JSON object",
                      __LINE__, context);
  }
  auto type = internal::ValidateStringField(json, "type", kFile, context);
  if (!type) return std::move(type).status();
  if (*type != "external_account") {
    return ParseError(
        "mismatched type (" + *type + ") in external account configuration",
        __LINE__, context);
  }
  auto audience = internal::ValidateStringField(json, "audience", kFile, context);
  if (!audience) return std::move(audience).status();
  // The audience is read here and again for the token source, so it must stay intact until the
  // return statement moves it out.
  auto pool = ClassifyExternalAccountAudience(*audience);
  auto subject_token_type =
      internal::ValidateStringField(json, "subject_token_type", kFile, context);
  if (!subject_token_type) return std::move(subject_token_type).status();
  auto token_url = internal::ValidateStringField(json, "token_url", kFile, context);
  if (!token_url) return std::move(token_url).status();
  auto universe_domain = GetUniverseDomainFromCredentialsJson(json);
  if (!universe_domain) return std::move(universe_domain).status();
  auto cs = json.find("credential_source");
  if (cs == json.end()) {
    return ParseError(
        "missing `credential_source` field in external account configuration",
        __LINE__, context);
  }
  if (!cs->is_object()) {
    return ParseError(
        "`credential_source` field is not a JSON object in external account "
        "configuration",
        __LINE__, context);
  }
  auto source = MakeExternalAccountTokenSource(*cs, *audience, context);
  if (!source) return std::move(source).status();
  // The project is stored whatever the audience is; GetToken decides whether to send it.
  std::optional<std::string> user_project;
  auto wpup = json.find("workforce_pool_user_project");
  if (wpup != json.end()) {
    if (!wpup->is_string()) {
      return internal::InvalidTypeError("workforce_pool_user_project", kFile,
                                        context);
    }
    user_project = wpup->get<std::string>();
  }
  auto impersonation = GetExternalAccountImpersonationConfiguration(json, context);
  if (!impersonation) return std::move(impersonation).status();
  // The values are matched to members by position. The first three are all strings, so swapping
  // two of them, or reordering the struct, would still compile and send wrong fields.
  return ExternalAccountInfo{*std::move(audience),
                             *std::move(subject_token_type),
                             *std::move(token_url),
                             *std::move(source),
                             *std::move(impersonation),
                             *std::move(universe_domain),
                             std::move(user_project),
                             std::move(pool)};
}

// Nothing is checked here: an unacceptable URL or an empty factory is reported by GetToken.
ExternalAccountCredentials::ExternalAccountCredentials(
    ExternalAccountInfo info, HttpClientFactory client_factory,
    Options options)
    : info_(std::move(info)),
      client_factory_(std::move(client_factory)),
      options_(std::move(options)) {}

StatusOr<std::string> ExternalAccountCredentials::universe_domain(
    Options const&) const {
  return info_.universe_domain;
}

StatusOr<AccessToken> ExternalAccountCredentials::GetToken(TimePoint now) {
  // Both URLs are checked before the token source runs. Otherwise a bad impersonation URL would
  // come to light only after the subject token had been fetched and sent.
  auto valid = ValidateTokenUri(info_.token_url, "token_url");
  if (valid.ok() && info_.impersonation_config) {
    valid = ValidateTokenUri(info_.impersonation_config->url,
                             "service_account_impersonation_url");
  }
  if (!valid.ok()) return valid;
  // The token source and both posts depend on the factory, so this one test also covers
  // GetTokenImpersonation.
  if (!client_factory_) {
    return internal::InternalError("no HTTP client factory", KV_ERROR_INFO());
  }
  auto subject = info_.token_source(client_factory_, options_);
  if (!subject) return std::move(subject).status();

  rest_internal::FormData form{
      {"grant_type", "urn:ietf:params:oauth:grant-type:token-exchange"},
      {"requested_token_type", "urn:ietf:params:oauth:token-type:access_token"},
      {"scope", internal::kCloudPlatformScope},
      {"audience", info_.audience},
      {"subject_token_type", info_.subject_token_type},
      {"subject_token", subject->token},
  };
  // dump() adds the quotes and escapes the text, so the project p"1 gives {"userProject": "p\"1"}.
  // It throws on invalid UTF-8, which is turned into a status here; the JSON parser already
  // refuses such text, but an info filled in directly may hold it.
  if (std::holds_alternative<WorkforcePoolAudience>(info_.audience_pool) &&
      info_.workforce_pool_user_project) {
    std::string project;
    try {
      project = nlohmann::json(*info_.workforce_pool_user_project).dump();
    } catch (nlohmann::json::exception const&) {
      return internal::InvalidArgumentError(
          "workforce_pool_user_project is not valid UTF-8", KV_ERROR_INFO());
    }
    form.emplace_back("options", "{\"userProject\": " + project + "}");
  }
  // The form post sets the form content type itself; adding it here too
  // would send the value twice.
  rest_internal::RestRequest request(info_.token_url);
  auto client = client_factory_(options_);
  if (!client) {
    return internal::InternalError("the HTTP client factory made no client",
                                   KV_ERROR_INFO());
  }
  rest_internal::RestContext context;
  auto response = client->Post(context, request, form);
  if (!response) return std::move(response).status();
  // Post succeeds whenever an answer arrives, so an HTTP error status needs its own test after the
  // transport error above.
  if (rest_internal::IsHttpError(**response)) {
    auto status = TokenEndpointErrorStatus(*std::move(response));
    auto const& t = subject->token;
    // Subject tokens are sent byte for byte, so a file saved with a final newline can cause a
    // refusal that is hard to explain. The status is rebuilt to add the hint, keeping its code and
    // error info.
    if (!t.empty() && (t.back() == '\n' || t.back() == '\r')) {
      status = Status(status.code(),
                      status.message() +
                          " (the subject token ends in a line end, which is "
                          "sent as part of the token)",
                      status.error_info());
    }
    return status;
  }
  auto body = rest_internal::ReadAllCapped(
      std::move(**response).ExtractPayload(),
      rest_internal::kMaxTokenResponseBytes);
  if (!body) return std::move(body).status();

  // These values end up in error metadata, so the subject token is given by length alone:
  // "subject-3" plus a newline shows as length=10.
  ErrorContext exchange(
      {{"audience", info_.audience},
       {"subject_token_type", info_.subject_token_type},
       {"subject_token",
        "[censored] length=" + std::to_string(subject->token.size())},
       {"token_url", info_.token_url}});
  auto const json = nlohmann::json::parse(*body, nullptr, false);
  if (!json.is_object()) {
    return internal::InvalidArgumentError(
        "token exchange response cannot be parsed as JSON object",
        Builder("GetToken", __LINE__, exchange));
  }
  auto access_token = internal::ValidateStringField(json, "access_token",
                                                    kExchangeResponse, exchange);
  if (!access_token) return std::move(access_token).status();
  auto issued = internal::ValidateStringField(json, "issued_token_type",
                                              kExchangeResponse, exchange);
  if (!issued) return std::move(issued).status();
  auto token_type = internal::ValidateStringField(json, "token_type",
                                                  kExchangeResponse, exchange);
  if (!token_type) return std::move(token_type).status();
  // The comparison is exact, so "bearer" in lower case is refused. The metadata shows both
  // received types but not the access token.
  if (*issued != "urn:ietf:params:oauth:token-type:access_token" ||
      *token_type != "Bearer") {
    return internal::InvalidArgumentError(
        "expected a Bearer access token in token exchange response",
        Builder("GetToken", __LINE__, exchange)
            .WithMetadata("token_type", *token_type)
            .WithMetadata("issued_token_type", *issued));
  }
  // This must come before expires_in is read: the exchanged token is used at once and then
  // dropped, so an answer without a lifetime is good enough here.
  if (info_.impersonation_config) {
    return GetTokenImpersonation(*access_token, exchange);
  }
  auto expires_in = internal::ValidateIntField(json, "expires_in",
                                               kExchangeResponse, exchange);
  if (!expires_in) return std::move(expires_in).status();
  // Zero is accepted and gives a token that expires at now.
  if (*expires_in < 0) {
    return internal::InvalidTypeError("expires_in", kExchangeResponse,
                                      exchange);
  }
  // The lifetime counts from the caller's now, not from when the answer arrived: 3600 with now at
  // 2000000 seconds gives 2003600.
  return AccessToken{*std::move(access_token),
                     now + std::chrono::seconds(*expires_in)};
}

// Call this from GetToken alone: it dereferences impersonation_config and calls the factory
// without testing either, and relies on the URL having been checked.
StatusOr<AccessToken> ExternalAccountCredentials::GetTokenImpersonation(
    std::string const& access_token, ErrorContext const& context) {
  auto const& config = *info_.impersonation_config;
  rest_internal::RestRequest request(config.url);
  request.AddHeader("Authorization", "Bearer " + access_token);
  request.AddHeader("Content-Type", "application/json");
  // The inner braces around the scope make it a one-element array, and array() makes delegates an
  // empty one. A token_lifetime of 7200 is written as the string "7200s".
  nlohmann::json body{
      {"delegates", nlohmann::json::array()},
      {"scope", {internal::kCloudPlatformScope}},
      {"lifetime", std::to_string(config.token_lifetime) + "s"}};
  // The payload is a span over this string, not a copy, so the string has to outlive the post.
  auto const text = body.dump();
  auto client = client_factory_(options_);
  if (!client) {
    return internal::InternalError("the HTTP client factory made no client",
                                   KV_ERROR_INFO());
  }
  rest_internal::RestContext rest_context;
  auto response = client->Post(
      rest_context, request,
      rest_internal::RestPayload{absl::Span<char const>(text)});
  if (!response) return std::move(response).status();
  return ParseGenerateAccessTokenResponse(**response, context);
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
