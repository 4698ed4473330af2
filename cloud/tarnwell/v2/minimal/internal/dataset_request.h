// The requests of the dataset family: read one dataset, and list the
// datasets of a project page by page. Each builds its HTTP request (a GET)
// under the base endpoint of the call's current options.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REQUEST_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REQUEST_H

#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/internal/rest_request.h"
#include "cloud/status_or.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct GetDatasetRequest {
  std::string project_id;
  std::string dataset_id;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct ListDatasetsRequest {
  std::string project_id;
  bool all_datasets = false;
  std::int32_t max_results = 0;
  std::string page_token;
  std::string filter;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Path ".../projects/<project>/datasets/<dataset>", no parameters.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetDatasetRequest const& request);
// Path ".../projects/<project>/datasets"; "all", "maxResults", "pageToken"
// and "filter" in that order, each only when set.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListDatasetsRequest const& request);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REQUEST_H
