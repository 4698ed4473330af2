// The options of the job connection: its retry, backoff and idempotency
// policies and its pool size, with the retry traits of the family
// (DEADLINE_EXCEEDED, RESOURCE_EXHAUSTED and UNAVAILABLE are transient,
// every other code is permanent).
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTIONS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTIONS_H

#include <cstddef>
#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/status.h"
#include "cloud/tarnwell/v2/minimal/internal/job_idempotency_policy.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct TarnwellJobRetryTraits {
  static bool IsPermanentFailure(Status const& status) {
    return status.code() != StatusCode::kDeadlineExceeded &&
           status.code() != StatusCode::kResourceExhausted &&
           status.code() != StatusCode::kUnavailable;
  }
};

using TarnwellJobRetryPolicy =
    internal::TraitBasedRetryPolicy<TarnwellJobRetryTraits>;
using TarnwellJobLimitedTimeRetryPolicy =
    internal::LimitedTimeRetryPolicy<TarnwellJobRetryTraits>;

struct TarnwellJobRetryPolicyOption {
  using Type = std::shared_ptr<TarnwellJobRetryPolicy>;
};

struct TarnwellJobBackoffPolicyOption {
  using Type = std::shared_ptr<internal::BackoffPolicy>;
};

struct TarnwellJobIdempotencyPolicyOption {
  using Type = std::shared_ptr<TarnwellJobIdempotencyPolicy>;
};

// Kept for callers that set it; nothing reads it. The transport's own
// `ConnectionPoolSizeOption` sizes the HTTP handle pool.
struct TarnwellJobConnectionPoolSizeOption {
  using Type = std::size_t;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTIONS_H
