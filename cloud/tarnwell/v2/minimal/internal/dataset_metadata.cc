/*
 * Adds the client header to the request context and then forwards the call to the child stub; both
 * stub methods go through SetMetadata.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_metadata.h"

#include "cloud/internal/api_client_header.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The header is built once here and reused for later calls.
DatasetMetadata::DatasetMetadata(std::shared_ptr<DatasetRestStub> child)
    : child_(std::move(child)),
      api_client_header_(internal::HandCraftedLibClientHeader()) {}

StatusOr<GetDatasetResponse> DatasetMetadata::GetDataset(
    rest_internal::RestContext& context, GetDatasetRequest const& request) {
  // Must come before the child call, because the header reaches the child through the context.
  SetMetadata(context);
  return child_->GetDataset(context, request);
}

StatusOr<ListDatasetsResponse> DatasetMetadata::ListDatasets(
    rest_internal::RestContext& context, ListDatasetsRequest const& request) {
  SetMetadata(context);
  return child_->ListDatasets(context, request);
}

void DatasetMetadata::SetMetadata(rest_internal::RestContext& context,
                                  std::vector<std::string> const& params) {
  AddMetadataHeaders(context, api_client_header_, params);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
