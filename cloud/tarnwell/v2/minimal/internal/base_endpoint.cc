/*
 * Joins URL parts as plain text: the base ends without a slash and each path segment starts with
 * one, so a request path is the base followed by its segments.
 */
#include "cloud/tarnwell/v2/minimal/internal/base_endpoint.h"

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "cloud/common_options.h"
#include "cloud/internal/url_encode.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string GetBaseEndpoint(Options const& options) {
  std::string endpoint = options.get<EndpointOption>();
  if (endpoint.empty()) return endpoint;
  if (!absl::StartsWith(endpoint, "https://") &&
      !absl::StartsWith(endpoint, "http://")) {
    endpoint.insert(0, "https://");
  }
  if (!absl::EndsWith(endpoint, "/")) endpoint.push_back('/');
  endpoint.append("tarnwell/v2");
  return endpoint;
}

std::string PathSegment(absl::string_view id) {
  return absl::StrCat("/", internal::UrlEncodePathSegment(id));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
