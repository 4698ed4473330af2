// The one request of the project family: list the projects the caller can
// use, page by page, with a GET under the base endpoint of the call's
// current options.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REQUEST_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REQUEST_H

#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/internal/rest_request.h"
#include "cloud/status_or.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct ListProjectsRequest {
  std::int32_t max_results = 0;
  std::string page_token;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Path ".../projects"; "maxResults" and "pageToken", each only when set.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListProjectsRequest const& request);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REQUEST_H
