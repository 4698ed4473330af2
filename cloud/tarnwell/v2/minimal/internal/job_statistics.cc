/*
 * Converts job statistics to JSON, back from JSON, and to debug text. The job-level functions
 * drive the rest: nested records are written and read through their own conversions, except a few
 * one-field records that are handled in place. Keys are spelled out separately in the writer and
 * the reader, so a renamed key must change in both or the value is lost on a round trip.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_statistics.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Writes a one-member object. The reading side is in `from_json` for `JobStatistics`, which fills
// the flag directly.
void to_json(nlohmann::json& j, DataMaskingStatistics const& s) {
  j = nlohmann::json{{"dataMaskingApplied", s.data_masking_applied}};
}

void to_json(nlohmann::json& j, RowLevelSecurityStatistics const& s) {
  j = nlohmann::json{{"rowLevelSecurityApplied", s.row_level_security_applied}};
}

std::string EvaluationKind::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  return DebugFormatter(name, options, indent).Field("value", value).Build();
}

std::string ScriptStackFrame::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("start_line", start_line)
      .Field("start_column", start_column)
      .Field("end_line", end_line)
      .Field("end_column", end_column)
      .Field("procedure_id", procedure_id)
      .Field("text", text)
      .Build();
}

// The JSON library finds this and `from_json` by argument-dependent lookup, so both must stay in
// the namespace of `ScriptStackFrame`.
void to_json(nlohmann::json& j, ScriptStackFrame const& f) {
  j = nlohmann::json{{"startLine", f.start_line},
                     {"startColumn", f.start_column},
                     {"endLine", f.end_line},
                     {"endColumn", f.end_column},
                     {"procedureId", f.procedure_id},
                     {"text", f.text}};
}

void from_json(nlohmann::json const& j, ScriptStackFrame& f) {
  JsonGetInt(f.start_line, j, "startLine");
  JsonGetInt(f.start_column, j, "startColumn");
  JsonGetInt(f.end_line, j, "endLine");
  JsonGetInt(f.end_column, j, "endColumn");
  JsonGetString(f.procedure_id, j, "procedureId");
  JsonGetString(f.text, j, "text");
}

std::string ScriptStatistics::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  // The formatter is a named variable because `DebugRecords` adds the frames to it by reference;
  // they therefore come before the evaluation kind in the text.
  DebugFormatter f(name, options, indent);
  DebugRecords(f, "stack_frames", stack_frames);
  return f.SubMessage("evaluation_kind", evaluation_kind).Build();
}

void to_json(nlohmann::json& j, ScriptStatistics const& s) {
  // The kind is written as a bare string, not as an object with a "value" member, and `from_json`
  // below reads it back the same way.
  j = nlohmann::json{{"evaluationKind", s.evaluation_kind.value},
                     {"stackFrames", JsonArrayOf(s.stack_frames)}};
}

void from_json(nlohmann::json const& j, ScriptStatistics& s) {
  JsonGetString(s.evaluation_kind.value, j, "evaluationKind");
  JsonGetVector(s.stack_frames, j, "stackFrames");
}

// Labels here follow the C++ field names, not the JSON keys: "totalSlotMs" in JSON is
// `total_slot_time` here. One-field records are flattened, so `session_info.session_id` prints as
// `session_id`.
std::string JobStatistics::DebugString(absl::string_view name,
                                       TracingOptions const& options,
                                       int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("creation_time", creation_time)
      .Field("start_time", start_time)
      .Field("end_time", end_time)
      .Field("total_slot_time", total_slot_time)
      .Field("final_execution_duration", final_execution_duration)
      .Field("total_bytes_processed", total_bytes_processed)
      .Field("num_child_jobs", num_child_jobs)
      .FieldBool("row_level_security_applied",
                 row_level_security_statistics.row_level_security_applied)
      .FieldBool("data_masking_applied",
                 data_masking_statistics.data_masking_applied)
      .Field("completion_ratio", completion_ratio)
      .FieldVector("quota_deferments", quota_deferments)
      .Field("parent_job_id", parent_job_id)
      .Field("session_id", session_info.session_id)
      .Field("transaction_id", transaction_info.transaction_id)
      .Field("reservation_id", reservation_id)
      .SubMessage("script_statistics", script_statistics)
      .SubMessage("job_query_stats", job_query_stats)
      .Build();
}

void to_json(nlohmann::json& j, JobStatistics const& s) {
  j = nlohmann::json{
      {"parentJobId", s.parent_job_id},
      {"reservation_id", s.reservation_id},
      {"sessionInfo", s.session_info},
      {"transactionInfo",
       {{"transactionId", s.transaction_info.transaction_id}}},
      {"rowLevelSecurityStatistics", s.row_level_security_statistics},
      {"dataMaskingStatistics", s.data_masking_statistics},
      {"completionRatio", s.completion_ratio},
      {"quotaDeferments", s.quota_deferments},
      {"scriptStatistics", s.script_statistics},
      {"query", s.job_query_stats},
  };
  // These go out as decimal strings, so a count of 1024 becomes "1024", and values above 2^53 stay
  // exact for readers that hold JSON numbers as doubles. They are set after the braces because the
  // helper writes into an existing tree.
  JsonSetInt64String(j, "totalBytesProcessed", s.total_bytes_processed);
  JsonSetInt64String(j, "numChildJobs", s.num_child_jobs);
  JsonSetInt64String(j, "startTime", s.start_time);
  JsonSetInt64String(j, "endTime", s.end_time);
  JsonSetInt64String(j, "creationTime", s.creation_time);
  JsonSetInt64String(j, "totalSlotMs", s.total_slot_time);
  JsonSetInt64String(j, "finalExecutionDurationMs", s.final_execution_duration);
}

void from_json(nlohmann::json const& j, JobStatistics& s) {
  // These two are assigned from a return value, so whatever `s` held before is replaced in every
  // case.
  s.total_bytes_processed = JsonGetInt64(j, "totalBytesProcessed");
  s.num_child_jobs = JsonGetInt64(j, "numChildJobs");
  JsonGetString(s.parent_job_id, j, "parentJobId");
  JsonGetRecord(s.session_info, j, "sessionInfo");
  // A member that is absent and one that is JSON null are treated alike: given {"transactionInfo":
  // null}, the block is skipped and `transaction_id` keeps the value it had.
  if (auto const* t = FindMember(j, "transactionInfo"); t && !t->is_null()) {
    JsonGetString(s.transaction_info.transaction_id, *t, "transactionId");
  }
  JsonGetString(s.reservation_id, j, "reservation_id");
  // Same guard as above; the flag is read straight from the nested object, mirroring the
  // one-member object that `to_json` writes.
  if (auto const* r = FindMember(j, "rowLevelSecurityStatistics");
      r && !r->is_null()) {
    JsonGetBool(s.row_level_security_statistics.row_level_security_applied, *r,
                "rowLevelSecurityApplied");
  }
  if (auto const* d = FindMember(j, "dataMaskingStatistics"); d && !d->is_null()) {
    JsonGetBool(s.data_masking_statistics.data_masking_applied, *d,
                "dataMaskingApplied");
  }
  JsonGetDouble(s.completion_ratio, j, "completionRatio");
  JsonGetVector(s.quota_deferments, j, "quotaDeferments");
  JsonGetRecord(s.script_statistics, j, "scriptStatistics");
  // "query" holds the query statistics record here, not the text of a query.
  JsonGetRecord(s.job_query_stats, j, "query");
  // Times and durations are read with a different helper from the two counts at the top, although
  // `to_json` writes them all with the same one. The milliseconds in "totalSlotMs" and
  // "finalExecutionDurationMs" are named only in the key, not in the field.
  JsonGetNonNegative(s.start_time, j, "startTime");
  JsonGetNonNegative(s.end_time, j, "endTime");
  JsonGetNonNegative(s.creation_time, j, "creationTime");
  JsonGetNonNegative(s.total_slot_time, j, "totalSlotMs");
  JsonGetNonNegative(s.final_execution_duration, j, "finalExecutionDurationMs");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
