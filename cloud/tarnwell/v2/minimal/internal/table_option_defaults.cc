#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/table_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

Options TableDefaultOptions(Options options) {
  return RestFamilyDefaultOptions<
      TableRetryTraits, TableRetryPolicyOption, TableBackoffPolicyOption,
      TableIdempotencyPolicyOption, TableConnectionPoolSizeOption>(
      std::move(options), "KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_ENDPOINT",
      "KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_AUTHORITY");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
