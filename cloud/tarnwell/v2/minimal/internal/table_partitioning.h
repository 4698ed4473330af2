// How a table is partitioned and clustered.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_PARTITIONING_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_PARTITIONING_H

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct TimePartitioning {
  std::string type;
  std::chrono::milliseconds expiration_time{0};
  std::string field;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, TimePartitioning const& p);
void from_json(nlohmann::json const& j, TimePartitioning& p);

// `Range`, `RangePartitioning` and `Clustering` are read whole: null gives
// the defaults, any other value must be an object (type error 306) and
// every field takes the member's value or its default when absent.
struct Range {
  std::string start;
  std::string end;
  std::string interval;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, Range const& r);
void from_json(nlohmann::json const& j, Range& r);

struct RangePartitioning {
  std::string field;
  Range range;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, RangePartitioning const& p);
void from_json(nlohmann::json const& j, RangePartitioning& p);

struct Clustering {
  std::vector<std::string> fields;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, Clustering const& c);
void from_json(nlohmann::json const& j, Clustering& c);

struct HivePartitioningOptions {
  std::string mode;
  std::string source_uri_prefix;
  bool require_partition_filter = false;
  std::vector<std::string> fields;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, HivePartitioningOptions const& o);
void from_json(nlohmann::json const& j, HivePartitioningOptions& o);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_PARTITIONING_H
