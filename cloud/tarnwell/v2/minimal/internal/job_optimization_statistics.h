// How the service optimised a query: search index use, stage performance
// insights, materialized views considered and metadata cache use.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTIMIZATION_STATISTICS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTIMIZATION_STATISTICS_H

#include <chrono>
#include <cstdint>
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

// One of four wrappers with the same layout but distinct types, so that a usage mode cannot be
// assigned to a reason by mistake. None has JSON functions; the owning record handles the string.
struct IndexUsageMode {
  // Holds the text as received. It is not tied to a fixed set of names, so a value new to this
  // client is kept and written back unchanged.
  std::string value;
  // The defaults let a caller print a single record with just a name.
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Belongs to IndexUnusedReason, which stores it under the key "code".
struct IndexUnusedReasonCode {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Belongs to MaterializedView and is empty in a default-built one.
struct RejectedReason {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Belongs to TableMetadataCacheUsage; the reasons for an unused search index have their own type,
// IndexUnusedReasonCode.
struct UnusedReason {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct IndexUnusedReason {
  std::string message;
  std::string index_name;
  // A nested record in JSON, unlike the code below it, which is a bare string there.
  TableReference base_table;
  IndexUnusedReasonCode code;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
// These free functions must stay in the namespace of the struct, as the JSON library finds them by
// argument-dependent lookup. The same holds for every pair in this header.
void to_json(nlohmann::json& j, IndexUnusedReason const& r);
void from_json(nlohmann::json const& j, IndexUnusedReason& r);

// Pairs one usage mode for the query with a list of reasons, so several indexes can each have
// their own entry.
struct SearchStatistics {
  IndexUsageMode index_usage_mode;
  std::vector<IndexUnusedReason> index_unused_reasons;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, SearchStatistics const& s);
void from_json(nlohmann::json const& j, SearchStatistics& s);

// Reading stores -1 in `stage_id` when "stageId" is absent.
struct StagePerformanceStandaloneInsight {
  // The initializer covers records built in code; 0 there differs from the -1 that marks a missing
  // key after reading.
  std::int64_t stage_id = 0;
  bool slot_contention = false;
  bool insufficient_shuffle_quota = false;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, StagePerformanceStandaloneInsight const& s);
void from_json(nlohmann::json const& j, StagePerformanceStandaloneInsight& s);

// A boolean reads as 0 or 1; a number beyond the float range saturates at
// the largest finite float of that sign.
struct InputDataChange {
  // A float, so a value read as double loses precision: 0.1 is kept as the nearest float.
  float records_read_diff_percentage = 0;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, InputDataChange const& c);
void from_json(nlohmann::json const& j, InputDataChange& c);

// Reading stores -1 in stage_id when "stageId" is absent, as for the standalone insight.
struct StagePerformanceChangeInsight {
  std::int64_t stage_id = 0;
  InputDataChange input_data_change;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, StagePerformanceChangeInsight const& s);
void from_json(nlohmann::json const& j, StagePerformanceChangeInsight& s);

// The two insights are single records although their keys are plural.
struct PerformanceInsights {
  // The explicit zero is needed because a default-initialised duration has an indeterminate count.
  // The JSON key is "avgPreviousExecutionMs", so the unit must stay milliseconds.
  std::chrono::milliseconds avg_previous_execution_time{0};
  // Being a plain member and not an optional one, it exists even if the service sent no insight; a
  // default record cannot be told from a missing one.
  StagePerformanceStandaloneInsight stage_performance_standalone_insights;
  StagePerformanceChangeInsight stage_performance_change_insights;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, PerformanceInsights const& p);
void from_json(nlohmann::json const& j, PerformanceInsights& p);

// Reading stores -1 in `estimated_bytes_saved` when its key is absent.
struct MaterializedView {
  bool chosen = false;
  std::int64_t estimated_bytes_saved = 0;
  // Nothing here ties this to chosen; both are read and written independently.
  RejectedReason rejected_reason;
  TableReference table_reference;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, MaterializedView const& m);
void from_json(nlohmann::json const& j, MaterializedView& m);

struct MaterializedViewStatistics {
  // Holds the views in the order of the JSON array, under the singular key "materializedView".
  std::vector<MaterializedView> materialized_view;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, MaterializedViewStatistics const& m);
void from_json(nlohmann::json const& j, MaterializedViewStatistics& m);

// Describes one table; the explanation is free text, while unused_reason holds a separate string
// of its own.
struct TableMetadataCacheUsage {
  std::string explanation;
  TableReference table_reference;
  UnusedReason unused_reason;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, TableMetadataCacheUsage const& u);
void from_json(nlohmann::json const& j, TableMetadataCacheUsage& u);

// A record around a single list. In JSON it is an object with one key and not a bare array, so
// later fields can be added beside the list.
struct MetadataCacheStatistics {
  std::vector<TableMetadataCacheUsage> table_metadata_cache_usage;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, MetadataCacheStatistics const& m);
void from_json(nlohmann::json const& j, MetadataCacheStatistics& m);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTIMIZATION_STATISTICS_H
