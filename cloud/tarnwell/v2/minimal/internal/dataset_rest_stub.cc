#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub.h"

#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<GetDatasetResponse> DefaultDatasetRestStub::GetDataset(
    rest_internal::RestContext& context, GetDatasetRequest const& request) {
  auto rest_request = PrepareRestRequest(context, request);
  if (!rest_request) return std::move(rest_request).status();
  auto transport_context = TransportContext(context);
  return ParseRestResponse<GetDatasetResponse>(
      rest_client_->Get(transport_context, *rest_request));
}

StatusOr<ListDatasetsResponse> DefaultDatasetRestStub::ListDatasets(
    rest_internal::RestContext& context, ListDatasetsRequest const& request) {
  auto rest_request = PrepareRestRequest(context, request);
  if (!rest_request) return std::move(rest_request).status();
  auto transport_context = TransportContext(context);
  return ParseRestResponse<ListDatasetsResponse>(
      rest_client_->Get(transport_context, *rest_request));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
