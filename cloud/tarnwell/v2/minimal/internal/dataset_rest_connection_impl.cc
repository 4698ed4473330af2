#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_connection_impl.h"

#include <utility>
#include <vector>

#include "cloud/internal/rest_retry_loop.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_options.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

DatasetRestConnectionImpl::DatasetRestConnectionImpl(
    std::shared_ptr<DatasetRestStub> stub, Options options)
    : stub_(std::move(stub)),
      options_(internal::MergeOptions(std::move(options),
                                      DatasetConnection::options())) {}

StatusOr<Dataset> DatasetRestConnectionImpl::GetDataset(
    GetDatasetRequest const& request) {
  auto const current = internal::SaveCurrentOptions();
  auto idempotency =
      CallIdempotencyPolicy<DatasetIdempotencyPolicyOption>(*current)
          ->GetDataset(request);
  auto response = internal::RestRetryLoop(
      CallRetryPolicy<DatasetRetryTraits, DatasetRetryPolicyOption>(*current),
      CallBackoffPolicy<DatasetBackoffPolicyOption>(*current), idempotency,
      [stub = stub_](rest_internal::RestContext& context, Options const&,
                     GetDatasetRequest const& r) {
        return stub->GetDataset(context, r);
      },
      *current, request, "GetDataset");
  if (!response) return std::move(response).status();
  return std::move(response->dataset);
}

ItemStream<ListFormatDataset> DatasetRestConnectionImpl::ListDatasets(
    ListDatasetsRequest const& request) {
  auto current = internal::SaveCurrentOptions();
  auto idempotency =
      CallIdempotencyPolicy<DatasetIdempotencyPolicyOption>(*current)
          ->ListDatasets(request);
  auto retry =
      CallRetryPolicy<DatasetRetryTraits, DatasetRetryPolicyOption>(*current);
  auto backoff = CallBackoffPolicy<DatasetBackoffPolicyOption>(*current);
  return MakeRestListStream<ListFormatDataset, ListDatasetsResponse>(
      std::move(current), request, std::move(retry), std::move(backoff),
      idempotency,
      [stub = stub_](rest_internal::RestContext& context,
                     ListDatasetsRequest const& r) {
        return stub->ListDatasets(context, r);
      },
      [](ListDatasetsResponse r) { return std::move(r.datasets); },
      "ListDatasets");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
