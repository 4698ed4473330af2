// Which dataset calls a retry loop may send again: both are reads, so both
// are idempotent for every request.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_IDEMPOTENCY_POLICY_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_IDEMPOTENCY_POLICY_H

#include <memory>

#include "cloud/internal/idempotency.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_request.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class DatasetIdempotencyPolicy {
 public:
  virtual ~DatasetIdempotencyPolicy() = default;
  virtual std::unique_ptr<DatasetIdempotencyPolicy> clone() const;
  virtual Idempotency GetDataset(GetDatasetRequest const& request);
  virtual Idempotency ListDatasets(ListDatasetsRequest const& request);
};

std::unique_ptr<DatasetIdempotencyPolicy> MakeDefaultDatasetIdempotencyPolicy();

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_IDEMPOTENCY_POLICY_H
