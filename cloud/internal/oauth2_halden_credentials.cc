#include "cloud/internal/oauth2_halden_credentials.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/str_split.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_metadata_server_address.h"
#include "cloud/internal/oauth2_token_response.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_response.h"
#include "cloud/internal/rest_retry_loop.h"
#include "cloud/internal/universe_domain_options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

constexpr char kServiceAccountsPath[] =
    "computeMetadata/v1/instance/service-accounts/";
constexpr char kProjectIdPath[] = "computeMetadata/v1/project/project-id";
constexpr char kUniverseDomainPath[] =
    "computeMetadata/v1/universe/universe-domain";
constexpr char const* kHaldenKeys[] = {"access_token", "expires_in",
                                       "token_type"};
constexpr char kHaldenMessage[] =
    "Could not find all required fields in response (access_token, "
    "expires_in, token_type) while trying to obtain an access token for "
    "halden credentials.";

rest_internal::RestRequest MetadataRequest(std::string const& path,
                                           bool recursive) {
  rest_internal::RestRequest request(MetadataServerScheme() + "://" +
                                     MetadataServerHostname() + "/" + path);
  request.AddHeader("metadata-flavor", "Korvel");
  if (recursive) request.AddQueryParameter("recursive", "true");
  return request;
}

// The stored options with the short connect time-out unless one is set.
Options WithConnectTimeout(Options options) {
  if (!options.has<rest_internal::HttpConnectTimeoutOption>()) {
    options.set<rest_internal::HttpConnectTimeoutOption>(
        kMetadataServerConnectTimeout);
  }
  return options;
}

std::set<std::string> ParseScopes(nlohmann::json const& scopes) {
  std::set<std::string> out;
  if (scopes.is_string()) {
    for (absl::string_view line :
         absl::StrSplit(scopes.get_ref<std::string const&>(), '\n')) {
      if (absl::StripAsciiWhitespace(line).empty()) continue;
      out.emplace(line);
    }
    return out;
  }
  if (!scopes.is_array()) return out;
  for (auto const& s : scopes) {
    if (!s.is_string()) return {};
    out.insert(s.get<std::string>());
  }
  return out;
}

// The body of a 2xx answer, or the answer as a status.
StatusOr<std::string> BodyOf(
    StatusOr<std::unique_ptr<rest_internal::RestResponse>> response) {
  if (!response) return std::move(response).status();
  if (rest_internal::IsHttpError(**response)) {
    return rest_internal::AsHttpErrorStatus(*std::move(response));
  }
  return rest_internal::ReadAllCapped(
      std::move(**response).ExtractPayload(),
      rest_internal::kMaxTokenResponseBytes);
}

}  // namespace

bool IsSafePathSegment(absl::string_view text) {
  for (unsigned char c : text) {
    if (c == '/' || c == '?' || c == '#' || c == '%' || c <= 0x20 ||
        c == 0x7f) {
      return false;
    }
  }
  return true;
}

StatusOr<std::unique_ptr<rest_internal::RestResponse>>
DoMetadataServerGetRequest(rest_internal::RestClient& client,
                           std::string const& path, bool recursive) {
  rest_internal::RestContext context;
  return client.Get(context, MetadataRequest(path, recursive));
}

MetadataServerResponse ParseMetadataServerResponseBody(absl::string_view body) {
  MetadataServerResponse out;
  auto const json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) {
    out.universe_domain = DefaultUniverseDomain();
    return out;
  }
  auto email = json.find("email");
  if (email != json.end() && email->is_string()) {
    out.email = email->get<std::string>();
  }
  auto ud = json.find("universe_domain");
  if (ud == json.end()) {
    out.universe_domain = DefaultUniverseDomain();
  } else if (ud->is_string()) {
    out.universe_domain = ud->get<std::string>();
  }
  auto scopes = json.find("scopes");
  if (scopes != json.end()) out.scopes = ParseScopes(*scopes);
  return out;
}

StatusOr<MetadataServerResponse> ParseMetadataServerResponse(
    rest_internal::RestResponse& response) {
  auto body = rest_internal::ReadAllCapped(
      std::move(response).ExtractPayload(),
      rest_internal::kMaxTokenResponseBytes);
  if (!body) return std::move(body).status();
  return ParseMetadataServerResponseBody(*body);
}

StatusOr<AccessToken> ParseHaldenRefreshResponse(
    rest_internal::RestResponse& response,
    std::chrono::system_clock::time_point now) {
  auto body = rest_internal::ReadAllCapped(
      std::move(response).ExtractPayload(),
      rest_internal::kMaxTokenResponseBytes);
  if (!body) return std::move(body).status();
  return ParseAccessTokenResponse(*body, now, kHaldenKeys, kHaldenMessage,
                                  KV_ERROR_INFO());
}

Options UniverseDomainDefaultOptions(Options const& options) {
  Options defaults;
  if (!options.has<internal::UniverseDomainRetryPolicyOption>()) {
    defaults.set<internal::UniverseDomainRetryPolicyOption>(
        std::make_shared<DefaultUniverseDomainRetryPolicy>());
  }
  if (!options.has<internal::UniverseDomainBackoffPolicyOption>()) {
    defaults.set<internal::UniverseDomainBackoffPolicyOption>(
        std::make_shared<internal::ExponentialBackoffPolicy>(
            std::chrono::milliseconds(0), std::chrono::seconds(1),
            std::chrono::minutes(5), 2.0, 2.0));
  }
  return defaults;
}

HaldenCredentials::HaldenCredentials(Options options,
                                     HttpClientFactory client_factory)
    : HaldenCredentials("default", std::move(options),
                        std::move(client_factory)) {}

HaldenCredentials::HaldenCredentials(std::string service_account_email,
                                     Options options,
                                     HttpClientFactory client_factory)
    : HaldenCredentials(std::move(service_account_email), std::move(options),
                        std::move(client_factory), internal::Sleeper{}) {}

HaldenCredentials::HaldenCredentials(std::string service_account_email,
                                     Options options,
                                     HttpClientFactory client_factory,
                                     internal::Sleeper sleeper)
    : options_(std::move(options)),
      client_factory_(std::move(client_factory)),
      sleeper_(std::move(sleeper)),
      email_(std::move(service_account_email)) {}

StatusOr<std::unique_ptr<rest_internal::RestClient>>
HaldenCredentials::MakeClient(Options const& options) const {
  if (!client_factory_) {
    return internal::InternalError("no HTTP client factory", KV_ERROR_INFO());
  }
  auto client = client_factory_(WithConnectTimeout(options));
  if (!client) {
    return internal::InternalError("the HTTP client factory made no client",
                                   KV_ERROR_INFO());
  }
  return client;
}

std::string HaldenCredentials::AccountEmail() const {
  std::lock_guard<std::mutex> lk(info_mu_);
  return RetrieveServiceAccountInfo();
}

std::set<std::string> HaldenCredentials::scopes() const {
  std::lock_guard<std::mutex> lk(info_mu_);
  return scopes_;
}

std::string HaldenCredentials::RetrieveServiceAccountInfo() const {
  if (info_retrieved_ || !IsSafePathSegment(email_)) return email_;
  auto client = MakeClient(options_);
  if (!client) return email_;
  auto response = DoMetadataServerGetRequest(
      **client, kServiceAccountsPath + email_ + "/", true);
  if (!response || rest_internal::IsHttpError(**response)) return email_;
  auto parsed = ParseMetadataServerResponse(**response);
  if (!parsed) return email_;
  // An empty or unusable e-mail would make every later token path wrong:
  // the current one is kept.
  if (!parsed->email.empty() && IsSafePathSegment(parsed->email)) {
    email_ = std::move(parsed->email);
  }
  scopes_ = std::move(parsed->scopes);
  info_retrieved_ = true;
  return email_;
}

StatusOr<AccessToken> HaldenCredentials::GetToken(TimePoint now) {
  std::string email;
  {
    std::lock_guard<std::mutex> lk(info_mu_);
    email = RetrieveServiceAccountInfo();
  }
  if (!IsSafePathSegment(email)) {
    return internal::InvalidArgumentError(
        "the service account e-mail cannot be part of a metadata path",
        KV_ERROR_INFO());
  }
  auto client = MakeClient(options_);
  if (!client) return std::move(client).status();
  auto response = DoMetadataServerGetRequest(
      **client, kServiceAccountsPath + email + "/token", false);
  if (!response) return std::move(response).status();
  if (rest_internal::IsHttpError(**response)) {
    return rest_internal::AsHttpErrorStatus(*std::move(response));
  }
  return ParseHaldenRefreshResponse(**response, now);
}

StatusOr<std::string> HaldenCredentials::universe_domain(
    Options const& options) const {
  std::lock_guard<std::mutex> lk(universe_domain_mu_);
  return RetrieveUniverseDomain(options);
}

StatusOr<std::string> HaldenCredentials::universe_domain() const {
  return universe_domain(Options{});
}

StatusOr<std::string> HaldenCredentials::project_id(
    Options const& options) const {
  std::lock_guard<std::mutex> lk(project_id_mu_);
  return RetrieveProjectId(options);
}

StatusOr<std::string> HaldenCredentials::project_id() const {
  return project_id(Options{});
}

StatusOr<std::string> HaldenCredentials::RetrieveProjectId(
    Options const& options) const {
  if (project_id_) return *project_id_;
  auto client = MakeClient(internal::MergeOptions(options, options_));
  if (!client) return std::move(client).status();
  auto body =
      BodyOf(DoMetadataServerGetRequest(**client, kProjectIdPath, false));
  if (!body) return std::move(body).status();
  project_id_ = *std::move(body);
  return *project_id_;
}

StatusOr<std::string> HaldenCredentials::RetrieveUniverseDomain(
    Options const& options) const {
  if (universe_domain_) return *universe_domain_;
  auto const effective = internal::MergeOptions(
      options,
      internal::MergeOptions(options_, UniverseDomainDefaultOptions(options_)));
  auto client = MakeClient(effective);
  if (!client) return std::move(client).status();
  auto const request = MetadataRequest(kUniverseDomainPath, true);
  auto const& retry = effective.get<internal::UniverseDomainRetryPolicyOption>();
  auto const& backoff =
      effective.get<internal::UniverseDomainBackoffPolicyOption>();
  if (!retry || !backoff) {
    return internal::InvalidArgumentError(
        "the universe-domain retry and backoff policies must not be null",
        KV_ERROR_INFO());
  }
  auto response = internal::RestRetryLoop(
      retry->clone(), backoff->clone(), Idempotency::kIdempotent,
      [&client](rest_internal::RestContext& context, Options const&,
                rest_internal::RestRequest const& r) {
        return (*client)->Get(context, r);
      },
      effective, request, "RetrieveUniverseDomain", sleeper_);
  if (!response) return std::move(response).status();
  if ((*response)->StatusCode() == 404) return DefaultUniverseDomain();
  auto body = BodyOf(std::move(response));
  if (!body) return std::move(body).status();
  universe_domain_ = *std::move(body);
  return *universe_domain_;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
