// What the service reports about the execution of one job.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_STATISTICS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_STATISTICS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/job_query_statistics.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct TransactionInfo {
  std::string transaction_id;
};

struct DataMaskingStatistics {
  bool data_masking_applied = false;
};
void to_json(nlohmann::json& j, DataMaskingStatistics const& s);

struct RowLevelSecurityStatistics {
  bool row_level_security_applied = false;
};
void to_json(nlohmann::json& j, RowLevelSecurityStatistics const& s);

// Holds the text in a plain string, so there is no list of accepted values to extend. In JSON it
// is the bare string, such as "STATEMENT", and a default one is written as "".
struct EvaluationKind {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// The four positions read like `JsonGetInt` (doubles saturate).
struct ScriptStackFrame {
  // Numbers are cut or clamped to fit 32 bits: 2.9 reads as 2, true as 1 and 1e300 as 2147483647.
  // A position missing from the JSON stays 0.
  std::int32_t start_line = 0;
  std::int32_t start_column = 0;
  std::int32_t end_line = 0;
  std::int32_t end_column = 0;
  std::string procedure_id;
  std::string text;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ScriptStackFrame const& f);
void from_json(nlohmann::json const& j, ScriptStackFrame& f);

struct ScriptStatistics {
  EvaluationKind evaluation_kind;
  // Written as [] when empty. Any other JSON type under "stackFrames", even {}, is a type error on
  // reading.
  std::vector<ScriptStackFrame> stack_frames;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ScriptStatistics const& s);
void from_json(nlohmann::json const& j, ScriptStatistics& s);

// Reading stores -1 in `total_bytes_processed` and `num_child_jobs` when
// their keys are absent. The three instants keep the service's millisecond
// counts. "reservation_id" is snake_case on the wire.
struct JobStatistics {
  std::chrono::milliseconds creation_time{0};
  std::chrono::milliseconds start_time{0};
  std::chrono::milliseconds end_time{0};
  // A negative count is not stored: reading "-5" over 7 ms leaves 7 ms. A null is a type error,
  // unlike a missing key.
  std::chrono::milliseconds total_slot_time{0};
  std::chrono::milliseconds final_execution_duration{0};
  // A default-built object holds 0 here and one read from {} holds -1, so the two write different
  // JSON.
  std::int64_t total_bytes_processed = 0;
  std::int64_t num_child_jobs = 0;
  std::string parent_job_id;
  SessionInfo session_info;
  TransactionInfo transaction_info;
  std::string reservation_id;
  DataMaskingStatistics data_masking_statistics;
  RowLevelSecurityStatistics row_level_security_statistics;
  // Reads JSON numbers only: 1 is accepted, while the string "0.5" is a type error.
  double completion_ratio = 0;
  // A null keeps the list already held, and a value that is not an array is refused with the old
  // list intact.
  std::vector<std::string> quota_deferments;
  ScriptStatistics script_statistics;
  // Sits under the key "query" in the written JSON.
  JobQueryStatistics job_query_stats;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
// Writes all 17 members even when they hold defaults; counts and times become decimal strings such
// as "0".
void to_json(nlohmann::json& j, JobStatistics const& s);
void from_json(nlohmann::json const& j, JobStatistics& s);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_STATISTICS_H
