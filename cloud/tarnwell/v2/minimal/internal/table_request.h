// The requests of the table family: read one table's metadata, and list the
// tables of a dataset page by page. Each builds its HTTP request (a GET)
// under the base endpoint of the call's current options.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_REQUEST_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_REQUEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/internal/rest_request.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/table.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct GetTableRequest {
  std::string project_id;
  std::string dataset_id;
  std::string table_id;
  std::vector<std::string> selected_fields;
  TableMetadataView view;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct ListTablesRequest {
  std::string project_id;
  std::string dataset_id;
  std::int32_t max_results = 0;
  std::string page_token;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Path ".../projects/<p>/datasets/<d>/tables/<t>"; "selectedFields" (the
// names joined with ",") and "view", each only when set.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetTableRequest const& request);
// Path ".../projects/<p>/datasets/<d>/tables"; "maxResults" and
// "pageToken", each only when set.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListTablesRequest const& request);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_REQUEST_H
