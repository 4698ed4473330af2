/*
 * Rewrites endpoint strings by trimming views over them and copying the result out. Universe
 * substitution stands alone, while host extraction first reduces the endpoint to a gRPC target and
 * then drops the port and brackets.
 */
#include "cloud/internal/service_endpoint.h"

#include "absl/strings/match.h"
#include "absl/strings/strip.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/universe_domain_options.h"

namespace korvel {
namespace cloud {
namespace internal {

std::string UniverseDomainEndpoint(std::string default_endpoint,
                                   Options const& options) {
  if (!options.has<UniverseDomainOption>()) return default_endpoint;
  absl::string_view host = default_endpoint;
  // The dot has to go first, or "svc.korvel.cloud." would not end with the default suffix.
  absl::ConsumeSuffix(&host, ".");
  absl::ConsumeSuffix(&host, kDefaultUniverseDomainSuffix);
  return std::string(host) + "." + options.get<UniverseDomainOption>();
}

std::string GrpcTargetFromEndpoint(std::string const& endpoint) {
  auto const scheme_end = endpoint.find("://");
  if (scheme_end == std::string::npos) return endpoint;
  absl::string_view rest(endpoint);
  rest.remove_prefix(scheme_end + 3);
  // The authority ends at the path, query or fragment.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The path is already cut off, so an '@' inside it cannot be taken for the user separator:
  // "u@h:8443/x" is now "u@h:8443" and becomes "h:8443".
  auto const at = rest.rfind('@');
  if (at != absl::string_view::npos) rest.remove_prefix(at + 1);
  // A port follows the last ':' that is outside IPv6 brackets.
  auto const bracket = rest.rfind(']');
  auto const colon = rest.rfind(':');
  // In "[::1]" the last ':' is before the ']', so it belongs to the address and port 443 is added.
  bool const has_port =
      colon != absl::string_view::npos &&
      (bracket == absl::string_view::npos || colon > bracket) &&
      colon + 1 < rest.size();
  if (has_port) return std::string(rest);
  if (colon != absl::string_view::npos &&
      (bracket == absl::string_view::npos || colon > bracket)) {
    rest.remove_suffix(1);  // "host:" with an empty port
  }
  return std::string(rest) + ":443";
}

std::string EndpointHost(std::string const& endpoint) {
  auto const target = GrpcTargetFromEndpoint(endpoint);
  absl::string_view host(target);
  if (!host.empty() && host.front() == '[') {
    auto const close = host.find(']');
    if (close != absl::string_view::npos) {
      // For "[::1]:9" the ']' is at index 4, so three characters from index 1 give "::1".
      return std::string(host.substr(1, close - 1));
    }
    return std::string(host);
  }
  // One ':' separates the port; more mean a bare IPv6 address.
  auto const colon = host.find(':');
  if (colon != absl::string_view::npos && host.rfind(':') == colon) {
    host = host.substr(0, colon);
  }
  return std::string(host);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
