// One page of the project list with the token of the next page, and a copy
// of the HTTP answer it was read from.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_RESPONSE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_RESPONSE_H

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/project.h"
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct ListProjectsResponse {
  std::vector<Project> projects;
  std::string next_page_token;
  std::string kind;
  std::string etag;
  std::int32_t total_items = 0;
  TarnwellHttpResponse http_response;

  // Requires "kind", "etag" and "totalItems". The entries of "projects" are
  // read whenever the list is present, whatever "totalItems" says; each must
  // hold "kind", "id" and "projectReference", or the whole page is refused.
  static StatusOr<ListProjectsResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_RESPONSE_H
