// The token-producing interface of every credential kind and of the
// decorators stacked on one, and `AuthenticationHeaders`, with which the
// REST client asks credentials for the headers of one request.
//
// Every operation but `GetToken` has a default, so a kind replaces only
// what it changes. The default `AuthenticationHeader` calls the object's own
// `GetToken`, so a header asked of a decorated object passes through the
// decorators.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_CREDENTIALS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/internal/access_token.h"
#include "cloud/internal/oauth2_allowed_locations_request.h"
#include "cloud/internal/rest_request.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class Credentials {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  virtual ~Credentials() = default;

  // Fails with UNIMPLEMENTED unless the kind can sign locally.
  virtual StatusOr<std::vector<std::uint8_t>> SignBlob(
      std::optional<std::string> const& signing_service_account,
      std::string const& string_to_sign) const;
  // Empty unless the kind knows it.
  virtual std::string AccountEmail() const;
  virtual std::string KeyId() const;
  // Ignores `options` and returns `universe_domain()`.
  virtual StatusOr<std::string> universe_domain(Options const& options) const;
  // `DefaultUniverseDomain()`.
  virtual StatusOr<std::string> universe_domain() const;
  // Ignores `options` and returns `project_id()`.
  virtual StatusOr<std::string> project_id(Options const& options) const;
  // Fails with UNIMPLEMENTED.
  virtual StatusOr<std::string> project_id() const;
  // "authorization: Bearer <token>" from `GetToken(now)`; the empty header
  // for an empty token.
  virtual StatusOr<rest_internal::HttpHeader> AuthenticationHeader(
      TimePoint now);
  // Holds no value (UNKNOWN "default") unless the kind adds one.
  virtual StatusOr<rest_internal::HttpHeader> AllowedLocationsHeader(
      TimePoint now, absl::string_view endpoint);
  virtual StatusOr<AccessToken> GetToken(TimePoint now) = 0;
  // The empty alternative unless the kind asks for a lookup.
  virtual oauth2_internal::AllowedLocationsRequest AllowedLocationsRequest()
      const;
};

// The authentication header, then the allowed-locations header when there
// is one (a failure of that step counts as none). A failure of the first
// step is returned unchanged.
StatusOr<std::vector<rest_internal::HttpHeader>> AuthenticationHeaders(
    Credentials& credentials, Credentials::TimePoint now,
    absl::string_view endpoint);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_CREDENTIALS_H
