/*
 * Completes a caller's options so that a read connection can rely on its policies being present.
 * Endpoint and authority are filled in first and then normalized, so the same reduction covers
 * values from the environment, the caller and the default. Policies the caller set are kept, and
 * the test variables affect only settings left open.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_option_defaults.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/populate_common_options.h"
#include "cloud/internal/service_endpoint.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

using ::korvel::cloud::tarnwell_storage_v1::TarnwellReadBackoffPolicyOption;
using ::korvel::cloud::tarnwell_storage_v1::
    TarnwellReadConnectionIdempotencyPolicy;
using ::korvel::cloud::tarnwell_storage_v1::
    TarnwellReadConnectionIdempotencyPolicyOption;
using ::korvel::cloud::tarnwell_storage_v1::TarnwellReadLimitedTimeRetryPolicy;
using ::korvel::cloud::tarnwell_storage_v1::TarnwellReadRetryPolicyOption;
using ::korvel::cloud::tarnwell_storage_v1::TarnwellReadStreamStallTimeoutOption;
using ::korvel::cloud::tarnwell_storage_v1::kDefaultReadStreamStallTimeout;

namespace {

// The test variable's milliseconds, when it holds 1 to `longest`.
std::optional<std::chrono::milliseconds> TestShortening(
    char const* variable, std::chrono::milliseconds longest) {
  auto const value = internal::GetEnv(variable);
  // Nine digits at most keep the running total far inside 64 bits, so the loop needs no overflow
  // check.
  if (!value || value->empty() || value->size() > 9) return std::nullopt;
  std::int64_t ms = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "250" the total goes 2, 25, 250. Signs, spaces and units are refused by the digit check,
    // while leading zeros are accepted.
    ms = ms * 10 + (c - '0');
  }
  // With a limit of 600000, "1500" gives 1500 ms, while "0" and "700000" give nothing and the
  // caller falls back to its default.
  if (ms < 1 || ms > longest.count()) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

}  // namespace

Options TarnwellReadDefaultOptions(Options options) {
  options = internal::PopulateCommonOptions(
      std::move(options), kTarnwellReadEndpointVariable, "",
      kTarnwellReadAuthorityVariable, internal::kTarnwellStorageHost);
  // The driver passes its private endpoint as a URI; gRPC wants
  // "host:port".
  if (options.has<EndpointOption>()) {
    options.set<EndpointOption>(
        internal::GrpcTargetFromEndpoint(options.get<EndpointOption>()));
  }
  if (options.has<AuthorityOption>()) {
    options.set<AuthorityOption>(
        internal::GrpcTargetFromEndpoint(options.get<AuthorityOption>()));
  }
  options = internal::DefaultGrpcOptions(std::move(options));
  // A policy option that is set but null counts as missing, since the connection later
  // dereferences it to clone it.
  if (!options.has<TarnwellReadRetryPolicyOption>() ||
      !options.get<TarnwellReadRetryPolicyOption>()) {
    auto constexpr kRetryTime = std::chrono::milliseconds(600000);
    options.set<TarnwellReadRetryPolicyOption>(
        std::make_shared<TarnwellReadLimitedTimeRetryPolicy>(
            TestShortening(kTarnwellReadTestRetryTimeVariable, kRetryTime)
                .value_or(kRetryTime)));
  }
  // An explicit time-out from the caller wins over the test variable. If neither gives a value,
  // the option stays unset.
  if (!options.has<TarnwellReadStreamStallTimeoutOption>()) {
    if (auto stall = TestShortening(kTarnwellReadTestStallTimeoutVariable,
                                    kDefaultReadStreamStallTimeout)) {
      options.set<TarnwellReadStreamStallTimeoutOption>(*stall);
    }
  }
  if (!options.has<TarnwellReadBackoffPolicyOption>() ||
      !options.get<TarnwellReadBackoffPolicyOption>()) {
    // The upper bound of the delay runs 1, 2, 4 and so on to 256 seconds, and the next doubling,
    // 512, is held at 300.
    options.set<TarnwellReadBackoffPolicyOption>(
        std::make_shared<internal::ExponentialBackoffPolicy>(
            std::chrono::seconds(0), std::chrono::seconds(1),
            std::chrono::seconds(300), 2.0, 2.0));
  }
  // The connection calls through this pointer for every unary request, so a null policy is
  // replaced as well.
  if (!options.has<TarnwellReadConnectionIdempotencyPolicyOption>() ||
      !options.get<TarnwellReadConnectionIdempotencyPolicyOption>()) {
    options.set<TarnwellReadConnectionIdempotencyPolicyOption>(
        std::make_shared<TarnwellReadConnectionIdempotencyPolicy>());
  }
  return options;
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
