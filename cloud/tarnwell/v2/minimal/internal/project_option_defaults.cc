/*
 * Completes the caller's options by binding the shared REST family defaults to the project
 * family's option types and its two environment variables.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_option_defaults.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/project_options.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

Options ProjectDefaultOptions(Options options) {
  // The endpoint variable comes before the authority variable. Both are plain strings, so a swap
  // would still compile.
  return RestFamilyDefaultOptions<
      ProjectRetryTraits, ProjectRetryPolicyOption, ProjectBackoffPolicyOption,
      ProjectIdempotencyPolicyOption, ProjectConnectionPoolSizeOption>(
      std::move(options), "KORVEL_CLOUD_CPP_TARNWELL_V2_PROJECT_ENDPOINT",
      "KORVEL_CLOUD_CPP_TARNWELL_V2_PROJECT_AUTHORITY");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
