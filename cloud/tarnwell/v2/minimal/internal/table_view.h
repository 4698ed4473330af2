// The parts of a table that describe a logical view, a materialized view
// and a table clone.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_VIEW_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_VIEW_H

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Nothing here forces a choice between the two strings: both may be set or both empty, and to_json
// writes them either way.
struct UserDefinedFunctionResource {
  std::string resource_uri;
  std::string inline_code;

  // The defaults allow a call with only the label. A caller that prints this record inside another
  // passes its own options and indent, so that the layouts agree.
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
// The conversions must stay in the namespace of the type, since nlohmann::json finds them by
// argument-dependent lookup.
void to_json(nlohmann::json& j, UserDefinedFunctionResource const& r);
void from_json(nlohmann::json const& j, UserDefinedFunctionResource& r);

struct ViewDefinition {
  std::string query;
  // The initializer gives a default-constructed view a defined value, and to_json writes it as an
  // explicit false instead of leaving the key out.
  bool use_legacy_sql = false;
  std::vector<UserDefinedFunctionResource> user_defined_function_resources;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ViewDefinition const& v);
void from_json(nlohmann::json const& j, ViewDefinition& v);

struct MaterializedViewDefinition {
  std::string query;
  bool enable_refresh = false;
  // The {0} is needed: a default-initialized duration holds an indeterminate count, whereas the
  // time point below starts at the clock's epoch by itself.
  std::chrono::milliseconds refresh_interval_time{0};
  // There is no separate unset state: a record that was not filled in holds the epoch.
  std::chrono::system_clock::time_point last_refresh_time;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, MaterializedViewDefinition const& v);
void from_json(nlohmann::json const& j, MaterializedViewDefinition& v);

struct MaterializedViewStatus {
  std::chrono::system_clock::time_point refresh_watermark;
  // Held by value, so a status without an error is a default-constructed ErrorProto and not a
  // null.
  ErrorProto last_refresh_status;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, MaterializedViewStatus const& s);
void from_json(nlohmann::json const& j, MaterializedViewStatus& s);

// Holds only a reference to the base table and a time, so copying this record does not copy the
// table's own description.
struct CloneDefinition {
  TableReference base_table_reference;
  std::chrono::system_clock::time_point clone_time;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, CloneDefinition const& c);
void from_json(nlohmann::json const& j, CloneDefinition& c);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_VIEW_H
