#include "cloud/internal/oauth2_credentials.h"

#include <utility>

#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_universe_domain.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

StatusOr<std::vector<std::uint8_t>> Credentials::SignBlob(
    std::optional<std::string> const& /*signing_service_account*/,
    std::string const& /*string_to_sign*/) const {
  return internal::UnimplementedError(
      "The current credentials cannot sign blobs locally",
      internal::ErrorInfoBuilder(__FILE__, __LINE__, "SignBlob"));
}

std::string Credentials::AccountEmail() const { return {}; }

std::string Credentials::KeyId() const { return {}; }

StatusOr<std::string> Credentials::universe_domain(Options const&) const {
  return universe_domain();
}

StatusOr<std::string> Credentials::universe_domain() const {
  return DefaultUniverseDomain();
}

StatusOr<std::string> Credentials::project_id(Options const&) const {
  return project_id();
}

StatusOr<std::string> Credentials::project_id() const {
  return internal::UnimplementedError(
      "unimplemented",
      internal::ErrorInfoBuilder(__FILE__, __LINE__, "project_id"));
}

StatusOr<rest_internal::HttpHeader> Credentials::AuthenticationHeader(
    TimePoint now) {
  auto token = GetToken(now);
  if (!token) return std::move(token).status();
  if (token->token.empty()) return rest_internal::HttpHeader{};
  return rest_internal::HttpHeader("authorization",
                                   "Bearer " + std::move(token->token));
}

StatusOr<rest_internal::HttpHeader> Credentials::AllowedLocationsHeader(
    TimePoint, absl::string_view) {
  return StatusOr<rest_internal::HttpHeader>();
}

oauth2_internal::AllowedLocationsRequest Credentials::AllowedLocationsRequest()
    const {
  return oauth2_internal::AllowedLocationsRequest{};
}

StatusOr<std::vector<rest_internal::HttpHeader>> AuthenticationHeaders(
    Credentials& credentials, Credentials::TimePoint now,
    absl::string_view endpoint) {
  auto auth = credentials.AuthenticationHeader(now);
  if (!auth) return std::move(auth).status();
  std::vector<rest_internal::HttpHeader> headers;
  if (!auth->empty()) headers.push_back(*std::move(auth));
  auto locations = credentials.AllowedLocationsHeader(now, endpoint);
  if (locations && !locations->empty()) headers.push_back(*std::move(locations));
  return headers;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
