// The options of the dataset connection: its retry, backoff and idempotency
// policies and its pool size, with the retry traits of the family
// (RESOURCE_EXHAUSTED and UNAVAILABLE are transient, every other code is
// permanent).
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_OPTIONS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_OPTIONS_H

#include <cstddef>
#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/status.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_idempotency_policy.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct DatasetRetryTraits {
  static bool IsPermanentFailure(Status const& status) {
    return status.code() != StatusCode::kResourceExhausted &&
           status.code() != StatusCode::kUnavailable;
  }
};

using DatasetRetryPolicy = internal::TraitBasedRetryPolicy<DatasetRetryTraits>;
using DatasetLimitedTimeRetryPolicy =
    internal::LimitedTimeRetryPolicy<DatasetRetryTraits>;

struct DatasetRetryPolicyOption {
  using Type = std::shared_ptr<DatasetRetryPolicy>;
};

struct DatasetBackoffPolicyOption {
  using Type = std::shared_ptr<internal::BackoffPolicy>;
};

struct DatasetIdempotencyPolicyOption {
  using Type = std::shared_ptr<DatasetIdempotencyPolicy>;
};

// Kept for callers that set it; nothing reads it. The transport's own
// `ConnectionPoolSizeOption` sizes the HTTP handle pool.
struct DatasetConnectionPoolSizeOption {
  using Type = std::size_t;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_OPTIONS_H
