// Row counts of a DML statement, and the options that tell the service how
// to format result values in a query request.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DML_STATS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DML_STATS_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Reading stores -1 in each count whose key is absent.
struct DmlStats {
  std::int64_t inserted_row_count = 0;
  std::int64_t deleted_row_count = 0;
  std::int64_t updated_row_count = 0;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, DmlStats const& d);
void from_json(nlohmann::json const& j, DmlStats& d);

// Written with snake_case keys; never read. The format prints bare.
struct DataFormatOptions {
  bool use_int64_timestamp = false;
  std::string timestamp_output_format = "TIMESTAMP_OUTPUT_FORMAT_UNSPECIFIED";

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, DataFormatOptions const& d);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DML_STATS_H
