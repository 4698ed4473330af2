// The query part of a job's statistics.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_QUERY_STATISTICS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_QUERY_STATISTICS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/dml_stats.h"
#include "cloud/tarnwell/v2/minimal/internal/job_optimization_statistics.h"
#include "cloud/tarnwell/v2/minimal/internal/job_query_plan.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Names one policy by project, dataset, table and policy id. An unset reference is simply four
// empty strings; there is no separate flag for it.
struct RowAccessPolicyReference {
  std::string project_id;
  std::string dataset_id;
  std::string table_id;
  std::string policy_id;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, RowAccessPolicyReference const& r);
void from_json(nlohmann::json const& j, RowAccessPolicyReference& r);

// Reading stores -1 in the seven counts other than `billing_tier` whose keys
// are absent; "billingTier" must be a number (a double saturates) and is
// written as a JSON number. `transferred_bytes` and
// `undeclared_query_parameters` are never printed.
struct JobQueryStatistics {
  // The zeros in these counts belong to an object that has not been read; reading replaces them
  // with the value or with -1.
  std::int64_t estimated_bytes_processed = 0;
  std::int64_t total_partitions_processed = 0;
  std::int64_t total_bytes_processed = 0;
  std::int64_t total_bytes_billed = 0;
  // Does not follow the -1 rule: an absent or null key leaves it unchanged, so 0 can mean either
  // tier 0 or no tier given.
  std::int64_t billing_tier = 0;
  // After a read, 0 says that no rows were affected and -1 that the key was absent.
  std::int64_t num_dml_affected_rows = 0;
  std::int64_t ddl_affected_row_access_policy_count = 0;
  std::int64_t transferred_bytes = 0;
  std::string total_bytes_processed_accuracy;
  std::string statement_type;
  std::string ddl_operation_performed;
  // Written as "totalSlotMs", a string of whole milliseconds.
  std::chrono::milliseconds total_slot_time{0};
  // False both for a miss and for an absent key in a fresh object.
  bool cache_hit = false;
  // Element order is kept in JSON and follows the order in the input.
  std::vector<QueryPlanStage> query_plan;
  std::vector<QueryTimelineEntry> timeline;
  std::vector<TableReference> referenced_tables;
  std::vector<RoutineReference> referenced_routines;
  std::vector<QueryParameter> undeclared_query_parameters;
  TableSchema schema;
  DmlStats dml_stats;
  // The target and statistics records below are held by value, so they exist even when the query
  // has no such target; look at their contents to see whether they were filled.
  TableReference ddl_target_table;
  RowAccessPolicyReference ddl_target_row_access_policy;
  RoutineReference ddl_target_routine;
  DatasetReference ddl_target_dataset;
  TableReference dcl_target_table;
  TableReference dcl_target_view;
  DatasetReference dcl_target_dataset;
  SearchStatistics search_statistics;
  PerformanceInsights performance_insights;
  MaterializedViewStatistics materialized_view_statistics;
  MetadataCacheStatistics metadata_cache_statistics;

  // Not a full dump: two members are left out, so compare objects through their JSON form instead.
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, JobQueryStatistics const& s);
// Fills s in place and may leave it half updated when a key has the wrong type. Use a fresh object
// for each read, since some members keep old values when their key is absent.
void from_json(nlohmann::json const& j, JobQueryStatistics& s);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_QUERY_STATISTICS_H
