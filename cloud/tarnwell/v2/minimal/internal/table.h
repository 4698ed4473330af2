// A table as the get-table call returns it, the shorter entry of a table
// list page, and the view value of the get-table call.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_H

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/table_constraints.h"
#include "cloud/tarnwell/v2/minimal/internal/table_partitioning.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"
#include "cloud/tarnwell/v2/minimal/internal/table_view.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Reading stores -1 in each count whose key is absent, `num_rows`
// included. `num_rows` is written like the other counts but not printed.
struct Table {
  std::string kind;
  std::string etag;
  std::string id;
  std::string self_link;
  std::string friendly_name;
  std::string description;
  std::string type;
  std::string location;
  std::string default_collation;
  std::string max_staleness;
  std::int64_t num_time_travel_physical_bytes = 0;
  std::int64_t num_total_logical_bytes = 0;
  std::int64_t num_active_logical_bytes = 0;
  std::int64_t num_long_term_logical_bytes = 0;
  std::int64_t num_total_physical_bytes = 0;
  std::int64_t num_active_physical_bytes = 0;
  std::int64_t num_long_term_physical_bytes = 0;
  std::int64_t num_partitions = 0;
  std::int64_t num_bytes = 0;
  std::int64_t num_physical_bytes = 0;
  std::int64_t num_long_term_bytes = 0;
  std::int64_t num_rows = 0;
  bool require_partition_filter = false;
  std::chrono::system_clock::time_point creation_time;
  std::chrono::system_clock::time_point expiration_time;
  std::chrono::system_clock::time_point last_modified_time;
  std::map<std::string, std::string> labels;
  TableReference table_reference;
  TableSchema schema;
  RoundingMode default_rounding_mode;
  TimePartitioning time_partitioning;
  RangePartitioning range_partitioning;
  Clustering clustering;
  CloneDefinition clone_definition;
  TableConstraints table_constraints;
  ViewDefinition view;
  MaterializedViewDefinition materialized_view;
  MaterializedViewStatus materialized_view_status;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, Table const& t);
void from_json(nlohmann::json const& j, Table& t);

// Of a list entry's "view" only "useLegacySql" is kept.
struct ListFormatView {
  bool use_legacy_sql = false;
};

// Its times are millisecond counts since the epoch, printed as durations.
struct ListFormatTable {
  std::string kind;
  std::string id;
  std::string friendly_name;
  std::string type;
  TableReference table_reference;
  TimePartitioning time_partitioning;
  RangePartitioning range_partitioning;
  Clustering clustering;
  HivePartitioningOptions hive_partitioning_options;
  ListFormatView view;
  std::map<std::string, std::string> labels;
  std::chrono::milliseconds creation_time{0};
  std::chrono::milliseconds expiration_time{0};

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ListFormatTable const& t);
void from_json(nlohmann::json const& j, ListFormatTable& t);

// How much of a table the get-table call returns.
struct TableMetadataView {
  std::string value;

  static TableMetadataView Full() { return TableMetadataView{"FULL"}; }

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_H
