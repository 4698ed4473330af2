/*
 * Converts the optimisation statistics of a query between JSON and structs, and renders them as
 * debug text. The JSON library finds the to_json and from_json overloads by argument type, so an
 * outer record hands its nested records to their own overloads. The wrappers around a single
 * string have no overloads: the record that owns one reads and writes its value directly. The JSON
 * keys are camelCase while the debug text uses the snake_case field names, so a new field has to
 * be added in three places: DebugString, to_json and from_json.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_optimization_statistics.h"

#include <cfloat>
#include <cmath>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Shared by the four string wrappers, which therefore print as a nested block with one "value"
// field, although in JSON each is a bare string.
std::string ValueBlock(absl::string_view name, std::string const& value,
                       TracingOptions const& options, int indent) {
  return DebugFormatter(name, options, indent).Field("value", value).Build();
}

// Infinities and NaN are floats already; finite values beyond the float
// range saturate instead of overflowing the conversion.
float NarrowToFloat(double value) {
  // This test has to come first: an infinity is greater than FLT_MAX and would otherwise come back
  // as a finite number.
  if (std::isnan(value) || std::isinf(value)) return static_cast<float>(value);
  // FLT_MAX is about 3.4e38, so 1e39 becomes FLT_MAX, while 12.5 passes both limits and is simply
  // converted.
  if (value > FLT_MAX) return FLT_MAX;
  // The lower limit is -FLT_MAX, not FLT_MIN, which is the smallest positive normal float. So
  // -1e39 becomes -FLT_MAX.
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace

std::string IndexUsageMode::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  return ValueBlock(name, value, options, indent);
}

std::string IndexUnusedReasonCode::DebugString(absl::string_view name,
                                               TracingOptions const& options,
                                               int indent) const {
  return ValueBlock(name, value, options, indent);
}

std::string RejectedReason::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  return ValueBlock(name, value, options, indent);
}

std::string UnusedReason::DebugString(absl::string_view name,
                                      TracingOptions const& options,
                                      int indent) const {
  return ValueBlock(name, value, options, indent);
}

std::string IndexUnusedReason::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("message", message)
      .Field("index_name", index_name)
      .SubMessage("base_table", base_table)
      .SubMessage("code", code)
      .Build();
}

// The code is flattened: a code.value of "X" is written as "code": "X", not as an object with a
// "value" key. The table reference stays a nested object.
void to_json(nlohmann::json& j, IndexUnusedReason const& r) {
  j = nlohmann::json{{"message", r.message},
                     {"indexName", r.index_name},
                     {"baseTable", r.base_table},
                     {"code", r.code.value}};
}

void from_json(nlohmann::json const& j, IndexUnusedReason& r) {
  JsonGetString(r.message, j, "message");
  JsonGetString(r.index_name, j, "indexName");
  JsonGetRecord(r.base_table, j, "baseTable");
  // Reads straight into the wrapper's string, mirroring the flattening in to_json. The text is not
  // compared with a list of known codes here.
  JsonGetString(r.code.value, j, "code");
}

std::string SearchStatistics::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  // The formatter is a named local because the list is added by a free function and not by a
  // chained member call. The list goes in before the usage mode.
  DebugFormatter f(name, options, indent);
  DebugRecords(f, "index_unused_reasons", index_unused_reasons);
  return f.SubMessage("index_usage_mode", index_usage_mode).Build();
}

void to_json(nlohmann::json& j, SearchStatistics const& s) {
  j = nlohmann::json{{"indexUsageMode", s.index_usage_mode.value},
                     {"indexUnusedReasons", JsonArrayOf(s.index_unused_reasons)}};
}

// The usage mode is a bare string in JSON, while each entry of the list is a whole
// IndexUnusedReason record.
void from_json(nlohmann::json const& j, SearchStatistics& s) {
  JsonGetString(s.index_usage_mode.value, j, "indexUsageMode");
  JsonGetVector(s.index_unused_reasons, j, "indexUnusedReasons");
}

std::string StagePerformanceStandaloneInsight::DebugString(
    absl::string_view name, TracingOptions const& options, int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("stage_id", stage_id)
      .FieldBool("slot_contention", slot_contention)
      .FieldBool("insufficient_shuffle_quota", insufficient_shuffle_quota)
      .Build();
}

void to_json(nlohmann::json& j, StagePerformanceStandaloneInsight const& s) {
  j = nlohmann::json{{"slotContention", s.slot_contention},
                     {"insufficientShuffleQuota", s.insufficient_shuffle_quota}};
  // This must follow the assignment above, which replaces all of j; a "stageId" set earlier would
  // be lost.
  JsonSetInt64String(j, "stageId", s.stage_id);
}

void from_json(nlohmann::json const& j, StagePerformanceStandaloneInsight& s) {
  // The helper's result is assigned whatever it is, so an earlier stage_id never survives a read,
  // even when the key is absent.
  s.stage_id = JsonGetInt64(j, "stageId");
  JsonGetBool(s.slot_contention, j, "slotContention");
  JsonGetBool(s.insufficient_shuffle_quota, j, "insufficientShuffleQuota");
}

std::string InputDataChange::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  // Widening a float to double is exact, so the cast does not alter the value; any rounding took
  // place when the number was narrowed on reading.
  return DebugFormatter(name, options, indent)
      .Field("records_read_diff_percentage",
             static_cast<double>(records_read_diff_percentage))
      .Build();
}

void to_json(nlohmann::json& j, InputDataChange const& c) {
  // The double braces matter: a list of pairs that start with a string becomes an object, whereas
  // a single pair of braces would give a two-element array. A NaN or infinity is dumped by the
  // JSON library as null, which from_json takes as no value.
  j = nlohmann::json{{"recordsReadDiffPercentage", c.records_read_diff_percentage}};
}

// Checks the JSON type by hand so that it can accept booleans and limit the range: true gives
// 1.0F, 25 gives 25.0F and 1e39 gives FLT_MAX.
void from_json(nlohmann::json const& j, InputDataChange& c) {
  auto const* member = FindMember(j, "recordsReadDiffPercentage");
  // An absent key or a null leaves the field as it was, so a reused struct keeps its old value and
  // a new one keeps 0. The pointer test must come first, since is_null dereferences it.
  if (member == nullptr || member->is_null()) return;
  // The JSON library does not count booleans as numbers, so without this branch true and false
  // would end in the type error.
  if (member->is_boolean()) {
    c.records_read_diff_percentage = member->get<bool>() ? 1.0F : 0.0F;
  } else if (member->is_number()) {
    // is_number covers integers as well as floating-point values; both are read as double first,
    // and only then narrowed.
    c.records_read_diff_percentage = NarrowToFloat(member->get<double>());
  } else {
    // A string such as "12.5" ends up here and is not parsed as a number; so do arrays and
    // objects.
    ThrowTypeError("type must be number, but is ", *member);
  }
}

std::string StagePerformanceChangeInsight::DebugString(
    absl::string_view name, TracingOptions const& options, int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("stage_id", stage_id)
      .SubMessage("input_data_change", input_data_change)
      .Build();
}

void to_json(nlohmann::json& j, StagePerformanceChangeInsight const& s) {
  j = nlohmann::json{{"inputDataChange", s.input_data_change}};
  // Added after the assignment for the same reason as in the standalone insight: assigning to j
  // discards its earlier content.
  JsonSetInt64String(j, "stageId", s.stage_id);
}

void from_json(nlohmann::json const& j, StagePerformanceChangeInsight& s) {
  // Uses the same helper and key as the standalone insight, so an absent "stageId" gives -1 here
  // too.
  s.stage_id = JsonGetInt64(j, "stageId");
  JsonGetRecord(s.input_data_change, j, "inputDataChange");
}

std::string PerformanceInsights::DebugString(absl::string_view name,
                                             TracingOptions const& options,
                                             int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("avg_previous_execution_time", avg_previous_execution_time)
      .SubMessage("stage_performance_standalone_insights",
                  stage_performance_standalone_insights)
      .SubMessage("stage_performance_change_insights",
                  stage_performance_change_insights)
      .Build();
}

void to_json(nlohmann::json& j, PerformanceInsights const& p) {
  j = nlohmann::json{
      {"stagePerformanceStandaloneInsights", p.stage_performance_standalone_insights},
      {"stagePerformanceChangeInsights", p.stage_performance_change_insights}};
  // The key carries the unit and drops the word "time", so it cannot be derived from the field
  // name. The field counts milliseconds, which keeps the two in step.
  JsonSetInt64String(j, "avgPreviousExecutionMs", p.avg_previous_execution_time);
}

void from_json(nlohmann::json const& j, PerformanceInsights& p) {
  JsonGetRecord(p.stage_performance_standalone_insights, j,
                "stagePerformanceStandaloneInsights");
  JsonGetRecord(p.stage_performance_change_insights, j,
                "stagePerformanceChangeInsights");
  // The duration goes through a different helper from the stage ids and is filled in place.
  JsonGetNonNegative(p.avg_previous_execution_time, j, "avgPreviousExecutionMs");
}

std::string MaterializedView::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return DebugFormatter(name, options, indent)
      .FieldBool("chosen", chosen)
      .Field("estimated_bytes_saved", estimated_bytes_saved)
      .SubMessage("rejected_reason", rejected_reason)
      .SubMessage("table_reference", table_reference)
      .Build();
}

void to_json(nlohmann::json& j, MaterializedView const& m) {
  // All three keys are written in every case, so a chosen view also carries "rejectedReason",
  // empty if no reason was set.
  j = nlohmann::json{{"chosen", m.chosen},
                     {"rejectedReason", m.rejected_reason.value},
                     {"tableReference", m.table_reference}};
  JsonSetInt64String(j, "estimatedBytesSaved", m.estimated_bytes_saved);
}

void from_json(nlohmann::json const& j, MaterializedView& m) {
  JsonGetBool(m.chosen, j, "chosen");
  // Overwrites the field even when the key is absent, unlike a default-built record, which holds
  // 0.
  m.estimated_bytes_saved = JsonGetInt64(j, "estimatedBytesSaved");
  JsonGetString(m.rejected_reason.value, j, "rejectedReason");
  JsonGetRecord(m.table_reference, j, "tableReference");
}

std::string MaterializedViewStatistics::DebugString(
    absl::string_view name, TracingOptions const& options, int indent) const {
  DebugFormatter f(name, options, indent);
  DebugRecords(f, "materialized_view", materialized_view);
  return f.Build();
}

void to_json(nlohmann::json& j, MaterializedViewStatistics const& m) {
  // The key is singular but holds an array with one entry for each view.
  j = nlohmann::json{{"materializedView", JsonArrayOf(m.materialized_view)}};
}

void from_json(nlohmann::json const& j, MaterializedViewStatistics& m) {
  JsonGetVector(m.materialized_view, j, "materializedView");
}

std::string TableMetadataCacheUsage::DebugString(absl::string_view name,
                                                 TracingOptions const& options,
                                                 int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("explanation", explanation)
      .SubMessage("unused_reason", unused_reason)
      .SubMessage("table_reference", table_reference)
      .Build();
}

void to_json(nlohmann::json& j, TableMetadataCacheUsage const& u) {
  // As with the other wrappers, only the string inside unused_reason is written, so the reader
  // below must fill unused_reason.value and not the struct.
  j = nlohmann::json{{"explanation", u.explanation},
                     {"tableReference", u.table_reference},
                     {"unusedReason", u.unused_reason.value}};
}

void from_json(nlohmann::json const& j, TableMetadataCacheUsage& u) {
  JsonGetString(u.explanation, j, "explanation");
  JsonGetRecord(u.table_reference, j, "tableReference");
  JsonGetString(u.unused_reason.value, j, "unusedReason");
}

std::string MetadataCacheStatistics::DebugString(absl::string_view name,
                                                 TracingOptions const& options,
                                                 int indent) const {
  // Follows the pattern of the other list holders: a named formatter, the records added to it,
  // then Build.
  DebugFormatter f(name, options, indent);
  DebugRecords(f, "table_metadata_cache_usage", table_metadata_cache_usage);
  return f.Build();
}

void to_json(nlohmann::json& j, MetadataCacheStatistics const& m) {
  j = nlohmann::json{
      {"tableMetadataCacheUsage", JsonArrayOf(m.table_metadata_cache_usage)}};
}

// Each array element is a TableMetadataCacheUsage, with its own table reference and reason.
void from_json(nlohmann::json const& j, MetadataCacheStatistics& m) {
  JsonGetVector(m.table_metadata_cache_usage, j, "tableMetadataCacheUsage");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
