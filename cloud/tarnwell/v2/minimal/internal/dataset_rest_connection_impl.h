// The dataset connection over a stub chain: every call clones its policies
// from the thread's current options (the client installs the merged call
// options) and runs the REST retry loop.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_CONNECTION_IMPL_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_CONNECTION_IMPL_H

#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_idempotency_policy.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class DatasetRestConnectionImpl : public DatasetConnection {
 public:
  // `options` should be completed by `DatasetDefaultOptions`.
  DatasetRestConnectionImpl(std::shared_ptr<DatasetRestStub> stub,
                            Options options);

  Options options() override { return options_; }
  StatusOr<Dataset> GetDataset(GetDatasetRequest const& request) override;
  ItemStream<ListFormatDataset> ListDatasets(
      ListDatasetsRequest const& request) override;

 private:
  // Fresh policies for one call, from the call's options.
  static std::unique_ptr<RetryPolicy> retry_policy(Options const& options);
  static std::unique_ptr<internal::BackoffPolicy> backoff_policy(
      Options const& options);
  static std::unique_ptr<DatasetIdempotencyPolicy> idempotency_policy(
      Options const& options);

  std::shared_ptr<DatasetRestStub> stub_;
  Options options_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_CONNECTION_IMPL_H
