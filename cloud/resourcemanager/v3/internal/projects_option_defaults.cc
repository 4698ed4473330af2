/*
 * Fills in the options of a Projects connection in a fixed sequence: endpoint and authority, their
 * reduction to gRPC targets, the gRPC settings, then the policies. The options are taken by value
 * and moved through each helper, so a caller that passes a copy keeps its own set unchanged. A
 * policy that is present but null counts as missing and gets the default. The retry policy has to
 * be settled before the polling policy, which is built from it.
 */
#include "cloud/resourcemanager/v3/internal/projects_option_defaults.h"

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
#include "cloud/resourcemanager/v3/projects_options.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

using ::korvel::cloud::resourcemanager_v3::ProjectsBackoffPolicyOption;
using ::korvel::cloud::resourcemanager_v3::
    ProjectsConnectionIdempotencyPolicy;
using ::korvel::cloud::resourcemanager_v3::
    ProjectsConnectionIdempotencyPolicyOption;
using ::korvel::cloud::resourcemanager_v3::ProjectsLimitedTimeRetryPolicy;
using ::korvel::cloud::resourcemanager_v3::ProjectsPollingPolicyOption;
using ::korvel::cloud::resourcemanager_v3::ProjectsRetryPolicyOption;

Options ProjectsDefaultOptions(std::string const& location, Options options) {
  // A location becomes a prefix of the host name: "eu" gives "eu-" followed by the host, while an
  // empty location leaves the host alone, without a stray dash.
  std::string endpoint = location.empty() ? std::string{} : location + "-";
  endpoint += internal::kResourceManagerHost;
  options = internal::PopulateCommonOptions(
      std::move(options), "KORVEL_CLOUD_CPP_PROJECTS_ENDPOINT", "",
      "KORVEL_CLOUD_CPP_PROJECTS_AUTHORITY", std::move(endpoint));
  // The driver may pass a REST-style URI; gRPC wants "host:port".
  if (options.has<EndpointOption>()) {
    // The read happens before the write, so replacing the option with its own reduced value is
    // well defined.
    options.set<EndpointOption>(
        internal::GrpcTargetFromEndpoint(options.get<EndpointOption>()));
  }
  if (options.has<AuthorityOption>()) {
    options.set<AuthorityOption>(
        internal::GrpcTargetFromEndpoint(options.get<AuthorityOption>()));
  }
  options = internal::DefaultGrpcOptions(std::move(options));
  // Both tests are needed: `has` alone would accept an option set to a null pointer, which the
  // clone further down would then dereference.
  if (!options.has<ProjectsRetryPolicyOption>() ||
      !options.get<ProjectsRetryPolicyOption>()) {
    options.set<ProjectsRetryPolicyOption>(
        std::make_shared<ProjectsLimitedTimeRetryPolicy>(
            std::chrono::minutes(10)));
  }
  if (!options.has<ProjectsBackoffPolicyOption>() ||
      !options.get<ProjectsBackoffPolicyOption>()) {
    // This backoff spaces the retries of a single call; the polling default below has its own,
    // with larger first two durations.
    options.set<ProjectsBackoffPolicyOption>(
        std::make_shared<internal::ExponentialBackoffPolicy>(
            std::chrono::seconds(0), std::chrono::seconds(1),
            std::chrono::seconds(300), 2.0, 2.0));
  }
  if (!options.has<ProjectsPollingPolicyOption>() ||
      !options.get<ProjectsPollingPolicyOption>()) {
    // The block above guarantees a non-null retry policy here. Cloning it gives polling a policy
    // object of its own, with the limits the caller chose or the ten-minute default.
    std::shared_ptr<RetryPolicy const> retry =
        options.get<ProjectsRetryPolicyOption>()->clone();
    std::shared_ptr<internal::BackoffPolicy const> backoff =
        std::make_shared<internal::ExponentialBackoffPolicy>(
            std::chrono::seconds(1), std::chrono::seconds(2),
            std::chrono::seconds(300), 2.0, 2.0);
    options.set<ProjectsPollingPolicyOption>(
        std::make_shared<GenericPollingPolicy<>>(std::move(retry),
                                                 std::move(backoff)));
  }
  if (!options.has<ProjectsConnectionIdempotencyPolicyOption>() ||
      !options.get<ProjectsConnectionIdempotencyPolicyOption>()) {
    options.set<ProjectsConnectionIdempotencyPolicyOption>(
        std::make_shared<ProjectsConnectionIdempotencyPolicy>());
  }
  return options;
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
