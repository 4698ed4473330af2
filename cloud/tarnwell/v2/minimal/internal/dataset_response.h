// The answers of the dataset family: one dataset, and one page of the
// dataset list with the token of the next page. Each keeps a copy of the
// HTTP answer it was read from.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_RESPONSE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_RESPONSE_H

#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset.h"
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct GetDatasetResponse {
  Dataset dataset;
  TarnwellHttpResponse http_response;

  // Requires "kind", "etag", "id" and "datasetReference".
  static StatusOr<GetDatasetResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct ListDatasetsResponse {
  std::vector<ListFormatDataset> datasets;
  std::string next_page_token;
  std::string kind;
  std::string etag;
  TarnwellHttpResponse http_response;

  // Requires "kind" and "etag"; every entry of "datasets" must hold "kind",
  // "id" and "datasetReference", or the whole page is refused.
  static StatusOr<ListDatasetsResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_RESPONSE_H
