// The policies of the Service Usage connection and the options that carry
// them.
//
// The stored policies are prototypes: every call clones the retry and
// backoff policies it uses, so no budget or delay state carries over from
// one call to the next. Only UNAVAILABLE is retried.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_OPTIONS_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_OPTIONS_H

#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/polling_policy.h"
#include "korvel/api/serviceusage/v1/service_usage.pb.h"
#include "korvel/longrunning/operations.pb.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

struct ServiceUsageRetryTraits : internal::UnavailableOnlyRetryTraits {};

}  // namespace serviceusage_v1_internal

namespace serviceusage_v1 {

class ServiceUsageRetryPolicy : public RetryPolicy {
 public:
  ~ServiceUsageRetryPolicy() override = default;
};

// Retries until a fixed time after its construction (a clone starts anew).
using ServiceUsageLimitedTimeRetryPolicy =
    internal::ClientLimitedTimeRetryPolicy<
        ServiceUsageRetryPolicy,
        serviceusage_v1_internal::ServiceUsageRetryTraits>;

// Which requests may be sent again after a failure. No answer depends on
// the request's contents.
class ServiceUsageConnectionIdempotencyPolicy {
 public:
  virtual ~ServiceUsageConnectionIdempotencyPolicy() = default;
  virtual std::unique_ptr<ServiceUsageConnectionIdempotencyPolicy> clone()
      const {
    return std::make_unique<ServiceUsageConnectionIdempotencyPolicy>();
  }
  virtual Idempotency EnableService(
      korvel::api::serviceusage::v1::EnableServiceRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency DisableService(
      korvel::api::serviceusage::v1::DisableServiceRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency GetService(
      korvel::api::serviceusage::v1::GetServiceRequest const&) {
    return Idempotency::kIdempotent;
  }
  virtual Idempotency ListServices(
      korvel::api::serviceusage::v1::ListServicesRequest) {
    return Idempotency::kIdempotent;
  }
  virtual Idempotency BatchEnableServices(
      korvel::api::serviceusage::v1::BatchEnableServicesRequest const&) {
    return Idempotency::kNonIdempotent;
  }
  virtual Idempotency BatchGetServices(
      korvel::api::serviceusage::v1::BatchGetServicesRequest const&) {
    return Idempotency::kIdempotent;
  }
  virtual Idempotency ListOperations(
      korvel::longrunning::ListOperationsRequest) {
    return Idempotency::kIdempotent;
  }
  virtual Idempotency GetOperation(
      korvel::longrunning::GetOperationRequest const&) {
    return Idempotency::kIdempotent;
  }
};

struct ServiceUsageRetryPolicyOption {
  using Type = std::shared_ptr<ServiceUsageRetryPolicy>;
};
struct ServiceUsageBackoffPolicyOption {
  using Type = std::shared_ptr<internal::BackoffPolicy>;
};
struct ServiceUsagePollingPolicyOption {
  using Type = std::shared_ptr<PollingPolicy>;
};
struct ServiceUsageConnectionIdempotencyPolicyOption {
  using Type = std::shared_ptr<ServiceUsageConnectionIdempotencyPolicy>;
};

using ServiceUsagePolicyOptionList =
    OptionList<ServiceUsageRetryPolicyOption, ServiceUsageBackoffPolicyOption,
               ServiceUsagePollingPolicyOption,
               ServiceUsageConnectionIdempotencyPolicyOption>;

}  // namespace serviceusage_v1
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_OPTIONS_H
