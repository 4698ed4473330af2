/*
 * Supplies the job connection's option types and environment variable names to the defaults
 * routine shared by the REST services.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

Options TarnwellJobDefaultOptions(Options options) {
  // The template arguments are matched by position, so the retry traits must stay first and the
  // option types must keep their order.
  return RestFamilyDefaultOptions<
      TarnwellJobRetryTraits, TarnwellJobRetryPolicyOption,
      TarnwellJobBackoffPolicyOption, TarnwellJobIdempotencyPolicyOption,
      TarnwellJobConnectionPoolSizeOption>(
      std::move(options), "KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_ENDPOINT",
      "KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_AUTHORITY");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
