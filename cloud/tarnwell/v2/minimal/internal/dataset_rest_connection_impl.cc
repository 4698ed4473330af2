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

std::unique_ptr<RetryPolicy> DatasetRestConnectionImpl::retry_policy(
    Options const& options) {
  return CallRetryPolicy<DatasetRetryTraits, DatasetRetryPolicyOption>(options);
}

std::unique_ptr<internal::BackoffPolicy>
DatasetRestConnectionImpl::backoff_policy(Options const& options) {
  return CallBackoffPolicy<DatasetBackoffPolicyOption>(options);
}

std::unique_ptr<DatasetIdempotencyPolicy>
DatasetRestConnectionImpl::idempotency_policy(Options const& options) {
  return CallIdempotencyPolicy<DatasetIdempotencyPolicyOption>(options);
}

StatusOr<Dataset> DatasetRestConnectionImpl::GetDataset(
    GetDatasetRequest const& request) {
  auto const current = internal::SaveCurrentOptions();
  auto idempotency = idempotency_policy(*current)->GetDataset(request);
  auto response = internal::RestRetryLoop(
      retry_policy(*current), backoff_policy(*current), idempotency,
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
  auto idempotency = idempotency_policy(*current)->ListDatasets(request);
  auto retry = retry_policy(*current);
  auto backoff = backoff_policy(*current);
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
