// The policies of the storage read connection and the options that carry
// them.
//
// The stored policies are prototypes: every call clones the retry and
// backoff policies it uses (and a row stream clones them again for every
// failure episode), so no budget or delay state carries over. Only
// UNAVAILABLE is retried. Session creation is never repeated; splitting a
// stream is. Row streams are resumed by offset under the retry policy
// alone.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_OPTIONS_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_OPTIONS_H

#include <chrono>
#include <functional>
#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "korvel/cloud/tarnwell/storage/v1/storage.pb.h"

#include <grpcpp/client_context.h>

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

struct TarnwellReadRetryTraits : internal::UnavailableOnlyRetryTraits {};

}  // namespace tarnwell_storage_v1_internal

namespace tarnwell_storage_v1 {

class TarnwellReadRetryPolicy : public RetryPolicy {
 public:
  ~TarnwellReadRetryPolicy() override = default;
};

// Retries until a fixed time after its construction (a clone starts anew).
using TarnwellReadLimitedTimeRetryPolicy =
    internal::ClientLimitedTimeRetryPolicy<
        TarnwellReadRetryPolicy,
        tarnwell_storage_v1_internal::TarnwellReadRetryTraits>;

// Which requests may be sent again after a failure.
class TarnwellReadConnectionIdempotencyPolicy {
 public:
  virtual ~TarnwellReadConnectionIdempotencyPolicy() = default;
  virtual std::unique_ptr<TarnwellReadConnectionIdempotencyPolicy> clone()
      const {
    return std::make_unique<TarnwellReadConnectionIdempotencyPolicy>();
  }
  virtual Idempotency CreateReadSession(
      korvel::cloud::tarnwell::storage::v1::CreateReadSessionRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency SplitReadStream(
      korvel::cloud::tarnwell::storage::v1::SplitReadStreamRequest const&) {
    return Idempotency::kIdempotent;
  }
};

struct TarnwellReadRetryPolicyOption {
  using Type = std::shared_ptr<TarnwellReadRetryPolicy>;
};
struct TarnwellReadBackoffPolicyOption {
  using Type = std::shared_ptr<internal::BackoffPolicy>;
};
struct TarnwellReadConnectionIdempotencyPolicyOption {
  using Type = std::shared_ptr<TarnwellReadConnectionIdempotencyPolicy>;
};

using TarnwellReadPolicyOptionList =
    OptionList<TarnwellReadRetryPolicyOption, TarnwellReadBackoffPolicyOption,
               TarnwellReadConnectionIdempotencyPolicyOption>;

// Called with the context of every row stream `ReadRows` opens (the first
// and each reopening) before the stream starts, so that a caller can
// cancel the stream from another thread (`TryCancel`). A call option.
struct TarnwellReadStreamContextOption {
  using Type = std::function<void(std::shared_ptr<grpc::ClientContext> const&)>;
};

// How long a row stream may wait for its next response before its call is
// ended and the stream reopened at its offset under the retry policy (as
// after UNAVAILABLE): the same two minutes after which a stalled REST
// transfer is given up. Zero or absent takes the default.
inline constexpr std::chrono::milliseconds kDefaultReadStreamStallTimeout{
    std::chrono::minutes(2)};
struct TarnwellReadStreamStallTimeoutOption {
  using Type = std::chrono::milliseconds;
};

}  // namespace tarnwell_storage_v1
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_TARNWELL_READ_OPTIONS_H
