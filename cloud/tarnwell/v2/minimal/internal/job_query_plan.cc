/*
 * Converts a query plan stage, its steps and its timeline samples to JSON, back from JSON, and to
 * debug text. For the stage, three constant tables tie a JSON key and a debug name to a member
 * pointer; its writer, reader and printer loop over the same tables, so a row added there reaches
 * all three at once. Members outside the tables are handled by hand in each function. Reading
 * fills the object in place, key after key, so an error raised partway leaves the earlier members
 * already changed.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_query_plan.h"


namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Keys, debug names and members of the stage's groups, in reading order.
struct Named64 {
  char const* key;
  char const* debug;
  // Applied as s.*c.field, so one row serves whichever stage is being handled. The member type is
  // fixed to std::int64_t, so ratios and times need tables of their own.
  std::int64_t QueryPlanStage::*field;
};
// The reader assigns these members whether or not the key is present, so a new row also takes on
// the -1 for an absent key. Row order sets the order of the debug text.
constexpr Named64 kCounts[] = {
    {"id", "id", &QueryPlanStage::id},
    {"shuffleOutputBytes", "shuffle_output_bytes",
     &QueryPlanStage::shuffle_output_bytes},
    {"shuffleOutputBytesSpilled", "shuffle_output_bytes_spilled",
     &QueryPlanStage::shuffle_output_bytes_spilled},
    {"recordsRead", "records_read", &QueryPlanStage::records_read},
    {"recordsWritten", "records_written", &QueryPlanStage::records_written},
    {"parallelInputs", "parallel_inputs", &QueryPlanStage::parallel_inputs},
    {"completedParallelInputs", "completed_parallel_inputs",
     &QueryPlanStage::completed_parallel_inputs},
};

struct NamedRatio {
  char const* key;
  char const* debug;
  double QueryPlanStage::*field;
};
// These go out as JSON numbers, while the counts and times go out as strings.
constexpr NamedRatio kRatios[] = {
    {"waitRatioAvg", "wait_ratio_avg", &QueryPlanStage::wait_ratio_avg},
    {"waitRatioMax", "wait_ratio_max", &QueryPlanStage::wait_ratio_max},
    {"readRatioAvg", "read_ratio_avg", &QueryPlanStage::read_ratio_avg},
    {"readRatioMax", "read_ratio_max", &QueryPlanStage::read_ratio_max},
    {"computeRatioAvg", "compute_ratio_avg", &QueryPlanStage::compute_ratio_avg},
    {"computeRatioMax", "compute_ratio_max", &QueryPlanStage::compute_ratio_max},
    {"writeRatioAvg", "write_ratio_avg", &QueryPlanStage::write_ratio_avg},
    {"writeRatioMax", "write_ratio_max", &QueryPlanStage::write_ratio_max},
};

struct NamedMs {
  char const* key;
  char const* debug;
  std::chrono::milliseconds QueryPlanStage::*field;
};
// The key and the debug name can differ in more than case: "waitMsAvg" prints as
// wait_avg_time_spent. Neither can be derived from the other, so each row spells out both.
constexpr NamedMs kTimes[] = {
    {"startMs", "start_time", &QueryPlanStage::start_time},
    {"endMs", "end_time", &QueryPlanStage::end_time},
    {"slotMs", "slot_time", &QueryPlanStage::slot_time},
    {"waitMsAvg", "wait_avg_time_spent", &QueryPlanStage::wait_avg_time_spent},
    {"waitMsMax", "wait_max_time_spent", &QueryPlanStage::wait_max_time_spent},
    {"readMsAvg", "read_avg_time_spent", &QueryPlanStage::read_avg_time_spent},
    {"readMsMax", "read_max_time_spent", &QueryPlanStage::read_max_time_spent},
    {"writeMsAvg", "write_avg_time_spent", &QueryPlanStage::write_avg_time_spent},
    {"writeMsMax", "write_max_time_spent", &QueryPlanStage::write_max_time_spent},
    {"computeMsAvg", "compute_avg_time_spent",
     &QueryPlanStage::compute_avg_time_spent},
    {"computeMsMax", "compute_max_time_spent",
     &QueryPlanStage::compute_max_time_spent},
};

}  // namespace

std::string ComputeMode::DebugString(absl::string_view name,
                                     TracingOptions const& options,
                                     int indent) const {
  return DebugFormatter(name, options, indent).Field("value", value).Build();
}

void to_json(nlohmann::json& j, QueryPlanStep const& s) {
  // Both keys are written even when empty, so a step read from {"kind":"A"} is written back with
  // an empty "substeps" array.
  j = nlohmann::json{{"kind", s.kind}, {"substeps", s.substeps}};
}

void from_json(nlohmann::json const& j, QueryPlanStep& s) {
  JsonGetString(s.kind, j, "kind");
  JsonGetVector(s.substeps, j, "substeps");
}

std::string QueryPlanStage::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  DebugFormatter f(name, options, indent);
  // The parameter `name` labels the whole block and hides the member of the same name, so the
  // stage's own name needs this->.
  f.Field("name", this->name).Field("status", status);
  for (auto const& c : kCounts) f.Field(c.debug, this->*c.field);
  for (auto const& t : kTimes) f.Field(t.debug, this->*t.field);
  for (auto const& r : kRatios) f.Field(r.debug, this->*r.field);
  // Each step is formatted as its own "steps" block at the depth of f, so two steps give two
  // blocks and an empty vector gives no text at all.
  for (auto const& s : steps) {
    f.Append(DebugFormatter("steps", options, f.indent())
                 .Field("kind", s.kind)
                 .FieldVector("substeps", s.substeps)
                 .Build());
  }
  return f.SubMessage("compute_mode", compute_mode).Build();
}

void to_json(nlohmann::json& j, QueryPlanStage const& s) {
  // This assignment replaces whatever j held, so it must come before the loops that add keys to
  // it. The five keys here plus 7 counts, 8 ratios and 11 times make 31.
  j = nlohmann::json{{"name", s.name},
                     {"status", s.status},
                     {"inputStages", s.input_stages},
                     {"steps", JsonArrayOf(s.steps)},
                     {"computeMode", s.compute_mode.value}};
  for (auto const& c : kCounts) JsonSetInt64String(j, c.key, s.*c.field);
  for (auto const& r : kRatios) j[r.key] = s.*r.field;
  for (auto const& t : kTimes) JsonSetInt64String(j, t.key, s.*t.field);
}

void from_json(nlohmann::json const& j, QueryPlanStage& s) {
  JsonGetString(s.name, j, "name");
  JsonGetString(s.status, j, "status");
  // A null value raises an error before the assignment takes place, so "recordsRead":null on a
  // fresh stage leaves 0, where an absent key gives -1.
  for (auto const& c : kCounts) s.*c.field = JsonGetInt64(j, c.key);
  JsonGetVector(s.input_stages, j, "inputStages");
  for (auto const& r : kRatios) JsonGetDouble(s.*r.field, j, r.key);
  JsonGetVector(s.steps, j, "steps");
  // "computeMode" is a plain string in JSON; the ComputeMode wrapper shows only in the debug text.
  JsonGetString(s.compute_mode.value, j, "computeMode");
  for (auto const& t : kTimes) JsonGetNonNegative(s.*t.field, j, t.key);
}

std::string QueryTimelineEntry::DebugString(absl::string_view name,
                                            TracingOptions const& options,
                                            int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("elapsed_time", elapsed_time)
      .Field("total_slot_time", total_slot_time)
      .Field("pending_units", pending_units)
      .Field("completed_units", completed_units)
      .Field("active_units", active_units)
      .Field("estimated_runnable_units", estimated_runnable_units)
      .Build();
}

void to_json(nlohmann::json& j, QueryTimelineEntry const& e) {
  // Starts from an empty object so that no key already in j survives.
  j = nlohmann::json::object();
  JsonSetInt64String(j, "elapsedMs", e.elapsed_time);
  JsonSetInt64String(j, "totalSlotMs", e.total_slot_time);
  JsonSetInt64String(j, "pendingUnits", e.pending_units);
  JsonSetInt64String(j, "completedUnits", e.completed_units);
  JsonSetInt64String(j, "activeUnits", e.active_units);
  JsonSetInt64String(j, "estimatedRunnableUnits", e.estimated_runnable_units);
}

void from_json(nlohmann::json const& j, QueryTimelineEntry& e) {
  // The counts are overwritten on each read, even when the entry already held values and the key
  // is absent.
  e.pending_units = JsonGetInt64(j, "pendingUnits");
  e.completed_units = JsonGetInt64(j, "completedUnits");
  e.active_units = JsonGetInt64(j, "activeUnits");
  e.estimated_runnable_units = JsonGetInt64(j, "estimatedRunnableUnits");
  JsonGetNonNegative(e.elapsed_time, j, "elapsedMs");
  JsonGetNonNegative(e.total_slot_time, j, "totalSlotMs");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
