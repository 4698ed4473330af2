/*
 * Implements the default retry policy with fixed answers that ignore the request.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_idempotency_policy.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Creates a new base object instead of copying this one, which is enough while the class has no
// fields. A derived policy must override it, or its clone answers like the base.
std::unique_ptr<DatasetIdempotencyPolicy> DatasetIdempotencyPolicy::clone()
    const {
  return std::make_unique<DatasetIdempotencyPolicy>();
}

Idempotency DatasetIdempotencyPolicy::GetDataset(GetDatasetRequest const&) {
  return Idempotency::kIdempotent;
}

Idempotency DatasetIdempotencyPolicy::ListDatasets(ListDatasetsRequest const&) {
  return Idempotency::kIdempotent;
}

std::unique_ptr<DatasetIdempotencyPolicy>
MakeDefaultDatasetIdempotencyPolicy() {
  return std::make_unique<DatasetIdempotencyPolicy>();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
