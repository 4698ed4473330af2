#include "cloud/internal/oauth2_token_response.h"

#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "cloud/internal/read_all_capped.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

constexpr char kServiceAccountMessage[] =
    "Could not find all required fields in response (access_token, "
    "expires_in, token_type) while trying to obtain an access token for "
    "service account credentials.";

constexpr char const* kServiceAccountKeys[] = {"access_token", "expires_in",
                                               "token_type"};

bool ValidLifetime(nlohmann::json const& value) {
  auto constexpr kMax = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax);
  }
  if (value.is_number_integer()) {
    auto const v = value.get<std::int64_t>();
    return v >= 0 && v <= kMax;
  }
  return false;
}

}  // namespace

StatusOr<AccessToken> ParseAccessTokenResponse(
    absl::string_view body, std::chrono::system_clock::time_point now,
    absl::Span<char const* const> required_keys, std::string const& message,
    internal::ErrorInfoBuilder error_info) {
  auto const json = nlohmann::json::parse(body, nullptr, false);
  bool ok = json.is_object();
  for (auto const* key : required_keys) {
    if (!ok) break;
    ok = json.contains(key);
  }
  if (ok) {
    auto const token = json.find("access_token");
    auto const lifetime = json.find("expires_in");
    ok = token != json.end() && token->is_string() &&
         lifetime != json.end() && ValidLifetime(*lifetime);
  }
  if (!ok) {
    return internal::InvalidArgumentError(message, std::move(error_info));
  }
  return AccessToken{
      json["access_token"].get<std::string>(),
      now + std::chrono::seconds(json["expires_in"].get<std::int64_t>())};
}

StatusOr<AccessToken> ParseServiceAccountRefreshResponseBody(
    absl::string_view body, std::chrono::system_clock::time_point now) {
  return ParseAccessTokenResponse(body, now, kServiceAccountKeys,
                                  kServiceAccountMessage, KV_ERROR_INFO());
}

StatusOr<AccessToken> ParseServiceAccountRefreshResponse(
    rest_internal::RestResponse& response,
    std::chrono::system_clock::time_point now) {
  auto body = rest_internal::ReadAllCapped(
      std::move(response).ExtractPayload(),
      rest_internal::kMaxTokenResponseBytes);
  if (!body) return std::move(body).status();
  return ParseAccessTokenResponse(*body, now, kServiceAccountKeys,
                                  kServiceAccountMessage, KV_ERROR_INFO());
}

absl::optional<std::string> TokenEndpointErrorWords(absl::string_view body) {
  auto const json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return absl::nullopt;
  auto const error = json.find("error");
  if (error == json.end() || !error->is_string() ||
      error->get_ref<std::string const&>().empty()) {
    return absl::nullopt;
  }
  std::string words = error->get<std::string>();
  auto const description = json.find("error_description");
  if (description != json.end() && description->is_string() &&
      !description->get_ref<std::string const&>().empty()) {
    words += ": " + description->get<std::string>();
  }
  return words;
}

Status TokenEndpointErrorStatus(
    std::unique_ptr<rest_internal::RestResponse> response) {
  if (!response) return rest_internal::AsHttpErrorStatus(std::move(response));
  auto const code = response->StatusCode();
  auto body = rest_internal::ReadAllCapped(
      std::move(*response).ExtractPayload(),
      rest_internal::kMaxTokenResponseBytes);
  if (!body && rest_internal::IsResponseTooLarge(body.status())) {
    return std::move(body).status();
  }
  std::string text = body ? *std::move(body) : std::string();
  auto words = TokenEndpointErrorWords(text);
  auto status = rest_internal::AsHttpErrorStatus(code, std::move(text));
  if (!words) return status;
  return Status(status.code(), *std::move(words), status.error_info());
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
