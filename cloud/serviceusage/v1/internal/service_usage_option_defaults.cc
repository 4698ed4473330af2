#include "cloud/serviceusage/v1/internal/service_usage_option_defaults.h"

#include <chrono>
#include <memory>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/populate_common_options.h"
#include "cloud/internal/service_endpoint.h"
#include "cloud/polling_policy.h"
#include "cloud/serviceusage/v1/service_usage_options.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

using ::korvel::cloud::serviceusage_v1::ServiceUsageBackoffPolicyOption;
using ::korvel::cloud::serviceusage_v1::ServiceUsageConnectionIdempotencyPolicy;
using ::korvel::cloud::serviceusage_v1::
    ServiceUsageConnectionIdempotencyPolicyOption;
using ::korvel::cloud::serviceusage_v1::ServiceUsageLimitedTimeRetryPolicy;
using ::korvel::cloud::serviceusage_v1::ServiceUsagePollingPolicyOption;
using ::korvel::cloud::serviceusage_v1::ServiceUsageRetryPolicyOption;

Options ServiceUsageDefaultOptions(Options options) {
  options = internal::PopulateCommonOptions(
      std::move(options), "KORVEL_CLOUD_CPP_SERVICE_USAGE_ENDPOINT", "",
      "KORVEL_CLOUD_CPP_SERVICE_USAGE_AUTHORITY", internal::kServiceUsageHost);
  // The driver may pass a REST-style URI; gRPC wants "host:port".
  if (options.has<EndpointOption>()) {
    options.set<EndpointOption>(
        internal::GrpcTargetFromEndpoint(options.get<EndpointOption>()));
  }
  if (options.has<AuthorityOption>()) {
    options.set<AuthorityOption>(
        internal::GrpcTargetFromEndpoint(options.get<AuthorityOption>()));
  }
  options = internal::DefaultGrpcOptions(std::move(options));
  if (!options.get<ServiceUsageRetryPolicyOption>()) {
    options.set<ServiceUsageRetryPolicyOption>(
        std::make_shared<ServiceUsageLimitedTimeRetryPolicy>(
            std::chrono::minutes(10)));
  }
  if (!options.get<ServiceUsageBackoffPolicyOption>()) {
    options.set<ServiceUsageBackoffPolicyOption>(
        std::make_shared<internal::ExponentialBackoffPolicy>(
            std::chrono::seconds(0), std::chrono::seconds(1),
            std::chrono::seconds(300), 2.0, 2.0));
  }
  if (!options.get<ServiceUsagePollingPolicyOption>()) {
    std::shared_ptr<RetryPolicy const> retry =
        options.get<ServiceUsageRetryPolicyOption>()->clone();
    std::shared_ptr<internal::BackoffPolicy const> backoff =
        std::make_shared<internal::ExponentialBackoffPolicy>(
            std::chrono::seconds(1), std::chrono::seconds(2),
            std::chrono::seconds(300), 2.0, 2.0);
    options.set<ServiceUsagePollingPolicyOption>(
        std::make_shared<GenericPollingPolicy<>>(std::move(retry),
                                                 std::move(backoff)));
  }
  if (!options.get<ServiceUsageConnectionIdempotencyPolicyOption>()) {
    options.set<ServiceUsageConnectionIdempotencyPolicyOption>(
        std::make_shared<ServiceUsageConnectionIdempotencyPolicy>());
  }
  return options;
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
