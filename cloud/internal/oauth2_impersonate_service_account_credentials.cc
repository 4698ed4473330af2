#include "cloud/internal/oauth2_impersonate_service_account_credentials.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "cloud/internal/make_status.h"
#include "cloud/internal/unified_rest_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

Status ParseError(std::string message, std::string const& source) {
  return internal::InvalidArgumentError(
      std::move(message) + source,
      internal::ErrorInfoBuilder(__FILE__, __LINE__,
                                 "ParseImpersonatedServiceAccountCredentials"));
}

// An optional array of strings; another element type is refused.
Status ReadStrings(nlohmann::json const& json, char const* key,
                   std::string const& source, std::vector<std::string>& out) {
  auto it = json.find(key);
  if (it == json.end()) return Status();
  if (!it->is_array()) {
    return ParseError(std::string("Malformed `") + key +
                          "` field is not an array on data from ",
                      source);
  }
  for (auto const& e : *it) {
    if (!e.is_string()) {
      return ParseError(std::string("Malformed `") + key +
                            "` field holds an element that is not a string "
                            "on data from ",
                        source);
    }
    out.push_back(e.get<std::string>());
  }
  return Status();
}

GenerateAccessTokenRequest MakeRequest(
    internal::ImpersonateServiceAccountConfig const& config) {
  return GenerateAccessTokenRequest{config.target_service_account(),
                                    config.lifetime(), config.scopes(),
                                    config.delegates()};
}

}  // namespace

StatusOr<ImpersonatedServiceAccountCredentialsInfo>
ParseImpersonatedServiceAccountCredentials(std::string const& content,
                                           std::string const& source) {
  auto const json = nlohmann::json::parse(content, nullptr, false);
  if (json.is_discarded()) {
    return ParseError(
        "Invalid ImpersonateServiceAccountCredentials, parsing failed on data "
        "from ",
        source);
  }
  ImpersonatedServiceAccountCredentialsInfo info;
  auto url = json.is_object() ? json.find("service_account_impersonation_url")
                              : json.end();
  if (!json.is_object() || url == json.end()) {
    return ParseError(
        "Missing `service_account_impersonation_url` field on data from ",
        source);
  }
  if (!url->is_string()) {
    return ParseError(
        "Malformed `service_account_impersonation_url` field is not a string "
        "on data from ",
        source);
  }
  auto const& text = url->get_ref<std::string const&>();
  auto const slash = text.rfind('/');
  if (slash == std::string::npos) {
    return ParseError(
        "Malformed `service_account_impersonation_url` field contents on data "
        "from ",
        source);
  }
  auto account = text.substr(slash + 1);
  auto const colon = account.rfind(':');
  if (colon != std::string::npos) account = account.substr(0, colon);
  info.service_account = std::move(account);

  auto s = ReadStrings(json, "delegates", source, info.delegates);
  if (s.ok()) s = ReadStrings(json, "scopes", source, info.scopes);
  if (!s.ok()) return s;

  auto quota = json.find("quota_project_id");
  if (quota != json.end()) {
    if (!quota->is_string()) {
      return ParseError(
          "Malformed `quota_project_id` field is not a string on data from ",
          source);
    }
    info.quota_project_id = quota->get<std::string>();
  }
  auto sc = json.find("source_credentials");
  if (sc == json.end()) {
    return ParseError("Missing `source_credentials` field on data from ",
                      source);
  }
  if (!sc->is_object()) {
    return ParseError(
        "Malformed `source_credentials` field is not an object on data from ",
        source);
  }
  // Parsed text is valid UTF-8, so this dump cannot fail in practice; the
  // replacement handler keeps it from throwing regardless.
  info.source_credentials =
      sc->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return info;
}

ImpersonateServiceAccountCredentials::ImpersonateServiceAccountCredentials(
    internal::ImpersonateServiceAccountConfig const& config,
    HttpClientFactory client_factory)
    : request_(MakeRequest(config)) {
  auto options = config.options();
  std::shared_ptr<Credentials> source =
      config.base_credentials()
          ? rest_internal::MapCredentials(*config.base_credentials())
          : rest_internal::MapCredentials(internal::ErrorCredentialsConfig(
                internal::InvalidArgumentError(
                    "impersonation needs base credentials", KV_ERROR_INFO())));
  stub_ = MakeMinimalIamCredentialsRestStub(std::move(source), std::move(options),
                                            std::move(client_factory));
}

ImpersonateServiceAccountCredentials::ImpersonateServiceAccountCredentials(
    internal::ImpersonateServiceAccountConfig const& config,
    std::shared_ptr<MinimalIamCredentialsRest> stub)
    : stub_(std::move(stub)), request_(MakeRequest(config)) {}

StatusOr<std::string> ImpersonateServiceAccountCredentials::universe_domain(
    Options const& options) const {
  return stub_->universe_domain(options);
}

StatusOr<AccessToken> ImpersonateServiceAccountCredentials::GetToken(
    TimePoint) {
  return stub_->GenerateAccessToken(request_);
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
