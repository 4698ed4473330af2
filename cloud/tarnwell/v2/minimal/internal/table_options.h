// The options of the table connection: its retry, backoff and idempotency
// policies and its pool size, with the retry traits of the family
// (RESOURCE_EXHAUSTED and UNAVAILABLE are transient, every other code is
// permanent).
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_OPTIONS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_OPTIONS_H

#include <cstddef>
#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/status.h"
#include "cloud/tarnwell/v2/minimal/internal/table_idempotency_policy.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct TableRetryTraits {
  static bool IsPermanentFailure(Status const& status) {
    return status.code() != StatusCode::kResourceExhausted &&
           status.code() != StatusCode::kUnavailable;
  }
};

using TableRetryPolicy = internal::TraitBasedRetryPolicy<TableRetryTraits>;
using TableLimitedTimeRetryPolicy =
    internal::LimitedTimeRetryPolicy<TableRetryTraits>;

struct TableRetryPolicyOption {
  using Type = std::shared_ptr<TableRetryPolicy>;
};

struct TableBackoffPolicyOption {
  using Type = std::shared_ptr<internal::BackoffPolicy>;
};

struct TableIdempotencyPolicyOption {
  using Type = std::shared_ptr<TableIdempotencyPolicy>;
};

// Kept for callers that set it; nothing reads it. The transport's own
// `ConnectionPoolSizeOption` sizes the HTTP handle pool.
struct TableConnectionPoolSizeOption {
  using Type = std::size_t;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_OPTIONS_H
