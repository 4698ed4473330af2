// One entry of the service's project list.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct ProjectReference {
  std::string project_id;
};

// Reading stores -1 in `numeric_id` when "numericId" is absent. The debug
// text prints `numeric_id` last, after the reference block.
struct Project {
  std::string kind;
  std::string id;
  std::string friendly_name;
  std::int64_t numeric_id = 0;
  ProjectReference project_reference;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, Project const& p);
void from_json(nlohmann::json const& j, Project& p);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_H
