#include "cloud/internal/oauth2_authorized_user_credentials.h"

#include <nlohmann/json.hpp>

#include "cloud/internal/crypto/secure_wipe.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_token_response.h"
#include "cloud/internal/oauth2_token_uri.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/rest_context.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

constexpr char kPrefix[] = "Invalid AuthorizedUserCredentials, ";

// Overwrites the secrets the parsed document holds before it is released.
class WipeSecretsOnExit {
 public:
  explicit WipeSecretsOnExit(nlohmann::json& json) : json_(json) {}
  ~WipeSecretsOnExit() {
    if (!json_.is_object()) return;
    for (auto const* key : {"client_secret", "refresh_token"}) {
      auto it = json_.find(key);
      if (it != json_.end() && it->is_string()) {
        internal::WipeString(it->get_ref<std::string&>());
      }
    }
  }
  WipeSecretsOnExit(WipeSecretsOnExit const&) = delete;
  WipeSecretsOnExit& operator=(WipeSecretsOnExit const&) = delete;

 private:
  nlohmann::json& json_;
};

}  // namespace

StatusOr<AuthorizedUserCredentialsInfo> ParseAuthorizedUserCredentials(
    std::string const& content, std::string const& source,
    std::string const& default_token_uri) {
  auto json = nlohmann::json::parse(content, nullptr, false);
  WipeSecretsOnExit wipe(json);
  if (json.is_discarded()) {
    return internal::InvalidArgumentError(
        std::string(kPrefix) + "parsing failed on data from " + source,
        KV_ERROR_INFO());
  }
  AuthorizedUserCredentialsInfo info;
  struct Required {
    char const* key;
    std::string* field;
  } const required[] = {
      {"client_id", &info.client_id},
      {"client_secret", &info.client_secret},
      {"refresh_token", &info.refresh_token},
  };
  for (auto const& r : required) {
    auto const it = json.is_object() ? json.find(r.key) : json.end();
    if (it == json.end()) {
      return internal::InvalidArgumentError(
          std::string(kPrefix) + "the " + r.key +
              " field is missing on data loaded from " + source,
          KV_ERROR_INFO());
    }
    if (!it->is_string()) {
      return internal::InvalidArgumentError(
          std::string(kPrefix) + "the " + r.key +
              " field is not a string on data loaded from " + source,
          KV_ERROR_INFO());
    }
    if (it->get_ref<std::string const&>().empty()) {
      return internal::InvalidArgumentError(
          std::string(kPrefix) + "the " + r.key +
              " field is empty on data loaded from " + source,
          KV_ERROR_INFO());
    }
    *r.field = it->get<std::string>();
  }
  auto universe_domain = GetUniverseDomainFromCredentialsJson(json);
  if (!universe_domain) return std::move(universe_domain).status();
  info.universe_domain = *std::move(universe_domain);

  auto const token_uri = json.find("token_uri");
  if (token_uri == json.end()) {
    info.token_uri = default_token_uri;
  } else if (!token_uri->is_string()) {
    return internal::InvalidArgumentError(
        std::string(kPrefix) +
            "the token_uri field is not a string on data loaded from " +
            source,
        KV_ERROR_INFO());
  } else {
    info.token_uri = token_uri->get<std::string>();
  }
  return info;
}

AuthorizedUserCredentials::AuthorizedUserCredentials(
    AuthorizedUserCredentialsInfo info, Options options,
    HttpClientFactory client_factory)
    : info_(std::move(info)),
      options_(std::move(options)),
      client_factory_(std::move(client_factory)) {}

StatusOr<AccessToken> AuthorizedUserCredentials::GetToken(TimePoint now) {
  auto valid = ValidateTokenUri(info_.token_uri, "token_uri");
  if (!valid.ok()) return valid;
  // The form post sends the "application/x-www-form-urlencoded" content
  // type itself; adding it here as well would send the value twice.
  rest_internal::RestRequest const request(info_.token_uri);
  rest_internal::FormData const form = {
      {"grant_type", "refresh_token"},
      {"client_id", info_.client_id},
      {"client_secret", info_.client_secret},
      {"refresh_token", info_.refresh_token},
  };
  auto client = client_factory_ ? client_factory_(options_) : nullptr;
  if (!client) {
    return internal::InternalError("no HTTP client for the token request",
                                   KV_ERROR_INFO());
  }
  rest_internal::RestContext context;
  auto response = client->Post(context, request, form);
  if (!response) return std::move(response).status();
  if (rest_internal::IsHttpError(**response)) {
    return TokenEndpointErrorStatus(*std::move(response));
  }
  return ParseServiceAccountRefreshResponse(**response, now);
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
