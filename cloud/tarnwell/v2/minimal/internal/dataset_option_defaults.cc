/*
 * Fills in missing dataset options by calling the family's shared defaults code with the dataset's
 * own types and variable names.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/dataset_options.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

Options DatasetDefaultOptions(Options options) {
  // The two strings are told apart by position alone, endpoint first and authority second, so
  // swapping them would still compile.
  return RestFamilyDefaultOptions<
      DatasetRetryTraits, DatasetRetryPolicyOption, DatasetBackoffPolicyOption,
      DatasetIdempotencyPolicyOption, DatasetConnectionPoolSizeOption>(
      std::move(options), "KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_ENDPOINT",
      "KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_AUTHORITY");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
