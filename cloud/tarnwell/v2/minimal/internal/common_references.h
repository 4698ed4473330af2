// The small records that the larger v2 models share: references naming a
// dataset, table, routine or job, the encryption setting, a connection
// property, the session of a query, the script options, one service error,
// and the single-value wrappers that carry one enumeration name.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_COMMON_REFERENCES_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_COMMON_REFERENCES_H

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

// Single-value wrappers. On the wire each is the bare text under the key of
// the field that holds it; in debug text a block holding `value`.
struct TypeKind {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct RoundingMode {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct KeyResultStatementKind {
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct StorageBillingModel {
  std::string storage_billing_model_value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct DatasetReference {
  std::string dataset_id;
  std::string project_id;
  // Prints the project before the dataset.
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, DatasetReference const& r);
void from_json(nlohmann::json const& j, DatasetReference& r);

struct TableReference {
  std::string project_id;
  std::string dataset_id;
  std::string table_id;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, TableReference const& r);
void from_json(nlohmann::json const& j, TableReference& r);

struct RoutineReference {
  std::string project_id;
  std::string dataset_id;
  std::string routine_id;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, RoutineReference const& r);
void from_json(nlohmann::json const& j, RoutineReference& r);

struct EncryptionConfiguration {
  std::string kms_key_name;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, EncryptionConfiguration const& r);
void from_json(nlohmann::json const& j, EncryptionConfiguration& r);

// One named property of a query's connection. Its JSON form is an object
// with exactly "key" and "value". The reader assigns both: null gives two
// empty texts, an absent member an empty text, and a value that is not an
// object throws type error 306.
struct ConnectionProperty {
  std::string key;
  std::string value;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ConnectionProperty const& r);
void from_json(nlohmann::json const& j, ConnectionProperty& r);

struct SessionInfo {
  std::string session_id;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, SessionInfo const& r);
void from_json(nlohmann::json const& j, SessionInfo& r);

// Options of a multi-statement query. Reading stores -1 in
// `statement_byte_budget` when "statementByteBudget" is absent.
struct ScriptOptions {
  std::chrono::milliseconds statement_timeout{0};
  std::int64_t statement_byte_budget = 0;
  KeyResultStatementKind key_result_statement;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ScriptOptions const& r);
void from_json(nlohmann::json const& j, ScriptOptions& r);

// The identity of a job.
struct JobReference {
  std::string project_id;
  std::string job_id;
  std::string location;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, JobReference const& r);
void from_json(nlohmann::json const& j, JobReference& r);

// One error the service reports for a job or a query. The reader assigns
// all three texts: null empties them, an absent member gives empty text, a
// value that is not an object throws type error 306, a member that is not
// text (null included) type error 302.
struct ErrorProto {
  std::string reason;
  std::string location;
  std::string message;
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ErrorProto const& r);
void from_json(nlohmann::json const& j, ErrorProto& r);

// A list of errors as a JSON array, in order.
nlohmann::json ErrorProtoListToJson(std::vector<ErrorProto> const& errors);
// Appends one `ErrorProto` block per element, each named `name`.
DebugFormatter& DebugErrorProtoList(DebugFormatter& f, absl::string_view name,
                                    std::vector<ErrorProto> const& errors);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_COMMON_REFERENCES_H
