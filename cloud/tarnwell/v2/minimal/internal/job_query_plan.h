// The plan of a query job as a list of stages, and its timeline samples.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_QUERY_PLAN_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_QUERY_PLAN_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Makes a mode name print as a nested block, compute_mode { value: "..." }. The stage's JSON
// functions bypass the wrapper and read or write `value` directly.
struct ComputeMode {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// One step of a stage. It has no DebugString of its own; the stage's DebugString prints both
// members.
struct QueryPlanStep {
  std::string kind;
  std::vector<std::string> substeps;
};
void to_json(nlohmann::json& j, QueryPlanStep const& s);
void from_json(nlohmann::json const& j, QueryPlanStep& s);

// Reading stores -1 in `id` and the six counts whose keys are absent.
// `input_stages` is never printed.
struct QueryPlanStage {
  std::string name;
  std::string status;
  // A fresh stage holds 0, so after reading, -1 tells an absent key from a real 0.
  std::int64_t id = 0;
  std::int64_t shuffle_output_bytes = 0;
  std::int64_t shuffle_output_bytes_spilled = 0;
  std::int64_t records_read = 0;
  std::int64_t records_written = 0;
  std::int64_t parallel_inputs = 0;
  std::int64_t completed_parallel_inputs = 0;
  // Kept as strings in the order given, and written back to JSON unchanged: ["1","2"] stays
  // ["1","2"].
  std::vector<std::string> input_stages;
  // The start and end are durations like the other times, not time points. Reading "-1" into a
  // fresh stage leaves 0, so a time cannot show that its key was absent.
  std::chrono::milliseconds start_time{0};
  std::chrono::milliseconds end_time{0};
  std::chrono::milliseconds slot_time{0};
  std::chrono::milliseconds wait_avg_time_spent{0};
  std::chrono::milliseconds wait_max_time_spent{0};
  std::chrono::milliseconds read_avg_time_spent{0};
  std::chrono::milliseconds read_max_time_spent{0};
  std::chrono::milliseconds write_avg_time_spent{0};
  std::chrono::milliseconds write_max_time_spent{0};
  std::chrono::milliseconds compute_avg_time_spent{0};
  std::chrono::milliseconds compute_max_time_spent{0};
  // A ratio must be a number in JSON; a boolean is an error and leaves the member as it was.
  double wait_ratio_avg = 0;
  double wait_ratio_max = 0;
  double read_ratio_avg = 0;
  double read_ratio_max = 0;
  double compute_ratio_avg = 0;
  double compute_ratio_max = 0;
  double write_ratio_avg = 0;
  double write_ratio_max = 0;
  std::vector<QueryPlanStep> steps;
  // Printed last, even when its value is empty.
  ComputeMode compute_mode;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, QueryPlanStage const& s);
// Fills s in place. Start from a fresh stage when values of an earlier read must not show through,
// and do not rely on s after an error, since it may be partly filled.
void from_json(nlohmann::json const& j, QueryPlanStage& s);

// Reading stores -1 in the four unit counts whose keys are absent.
struct QueryTimelineEntry {
  // Written under the keys "elapsedMs" and, for the next member, "totalSlotMs", as strings of
  // milliseconds.
  std::chrono::milliseconds elapsed_time{0};
  std::chrono::milliseconds total_slot_time{0};
  std::int64_t pending_units = 0;
  std::int64_t completed_units = 0;
  std::int64_t active_units = 0;
  std::int64_t estimated_runnable_units = 0;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, QueryTimelineEntry const& e);
// Given "{}" and a fresh entry, the unit counts become -1 and both times stay 0.
void from_json(nlohmann::json const& j, QueryTimelineEntry& e);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_QUERY_PLAN_H
