/*
 * Converts the shared records to JSON, from JSON and to debug text. nlohmann::json finds each
 * `to_json` and `from_json` pair by the record's type, so assigning a record to a json value or
 * calling `get<T>()` lands here. Writers put out all of a record's fields, empty ones included.
 * Most readers update in place and keep the old value when a member is absent or null; the readers
 * of `ConnectionProperty` and `ErrorProto` replace the fields instead.
 */
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Formats a record of one text field: `name` labels the block and `field` the text, as in
// `default_rounding_mode { value: "HALF_EVEN" }`.
std::string ValueBlock(absl::string_view name, absl::string_view field,
                       std::string const& value, TracingOptions const& options,
                       int indent) {
  return DebugFormatter(name, options, indent).Field(field, value).Build();
}

}  // namespace

std::string TypeKind::DebugString(absl::string_view name,
                                  TracingOptions const& options,
                                  int indent) const {
  return ValueBlock(name, "value", value, options, indent);
}

std::string RoundingMode::DebugString(absl::string_view name,
                                      TracingOptions const& options,
                                      int indent) const {
  return ValueBlock(name, "value", value, options, indent);
}

std::string KeyResultStatementKind::DebugString(absl::string_view name,
                                                TracingOptions const& options,
                                                int indent) const {
  return ValueBlock(name, "value", value, options, indent);
}

std::string StorageBillingModel::DebugString(absl::string_view name,
                                             TracingOptions const& options,
                                             int indent) const {
  return ValueBlock(name, "storage_billing_model_value",
                    storage_billing_model_value, options, indent);
}

std::string DatasetReference::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("dataset_id", dataset_id)
      .Build();
}

void to_json(nlohmann::json& j, DatasetReference const& r) {
  // A braced list whose items are all pairs starting with a text becomes a JSON object; the
  // struct's own field order plays no part.
  j = nlohmann::json{{"projectId", r.project_id}, {"datasetId", r.dataset_id}};
}

// Fields whose member is absent or null keep what `r` held, and so does all of `r` when `j` is not
// an object. A member of another type throws type error 302.
void from_json(nlohmann::json const& j, DatasetReference& r) {
  JsonGetString(r.project_id, j, "projectId");
  JsonGetString(r.dataset_id, j, "datasetId");
}

std::string TableReference::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("dataset_id", dataset_id)
      .Field("table_id", table_id)
      .Build();
}

void to_json(nlohmann::json& j, TableReference const& r) {
  j = nlohmann::json{{"projectId", r.project_id},
                     {"datasetId", r.dataset_id},
                     {"tableId", r.table_id}};
}

// Fields are assigned one at a time, so a throw part way leaves a mix: with a number under
// "tableId", the project and dataset may already be replaced.
void from_json(nlohmann::json const& j, TableReference& r) {
  JsonGetString(r.project_id, j, "projectId");
  JsonGetString(r.dataset_id, j, "datasetId");
  JsonGetString(r.table_id, j, "tableId");
}

std::string RoutineReference::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("dataset_id", dataset_id)
      .Field("routine_id", routine_id)
      .Build();
}

void to_json(nlohmann::json& j, RoutineReference const& r) {
  j = nlohmann::json{{"projectId", r.project_id},
                     {"datasetId", r.dataset_id},
                     {"routineId", r.routine_id}};
}

void from_json(nlohmann::json const& j, RoutineReference& r) {
  JsonGetString(r.project_id, j, "projectId");
  JsonGetString(r.dataset_id, j, "datasetId");
  JsonGetString(r.routine_id, j, "routineId");
}

std::string EncryptionConfiguration::DebugString(absl::string_view name,
                                                 TracingOptions const& options,
                                                 int indent) const {
  return ValueBlock(name, "kms_key_name", kms_key_name, options, indent);
}

void to_json(nlohmann::json& j, EncryptionConfiguration const& r) {
  // Both pairs of braces matter: with one, the key and the name would form a two-element array.
  j = nlohmann::json{{"kmsKeyName", r.kms_key_name}};
}

void from_json(nlohmann::json const& j, EncryptionConfiguration& r) {
  JsonGetString(r.kms_key_name, j, "kmsKeyName");
}

std::string ConnectionProperty::DebugString(absl::string_view name,
                                            TracingOptions const& options,
                                            int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("key", key)
      .Field("value", value)
      .Build();
}

void to_json(nlohmann::json& j, ConnectionProperty const& r) {
  j = nlohmann::json{{"key", r.key}, {"value", r.value}};
}

void from_json(nlohmann::json const& j, ConnectionProperty& r) {
  // `value()` throws type error 306 on anything but an object, null included, so null is handled
  // first.
  if (j.is_null()) {
    r = ConnectionProperty{};
    return;
  }
  // The default covers only an absent member; a null or other non-text member throws type error
  // 302. `key` is already replaced if reading `value` throws.
  r.key = j.value("key", std::string());
  r.value = j.value("value", std::string());
}

std::string SessionInfo::DebugString(absl::string_view name,
                                     TracingOptions const& options,
                                     int indent) const {
  return ValueBlock(name, "session_id", session_id, options, indent);
}

void to_json(nlohmann::json& j, SessionInfo const& r) {
  j = nlohmann::json{{"sessionId", r.session_id}};
}

void from_json(nlohmann::json const& j, SessionInfo& r) {
  JsonGetString(r.session_id, j, "sessionId");
}

std::string ScriptOptions::DebugString(absl::string_view name,
                                       TracingOptions const& options,
                                       int indent) const {
  // The timeout prints as a duration block, 1500 ms as `statement_timeout { "1.5s" }`, and the
  // wrapper as a nested block of its own.
  return DebugFormatter(name, options, indent)
      .Field("statement_timeout", statement_timeout)
      .Field("statement_byte_budget", statement_byte_budget)
      .SubMessage("key_result_statement", key_result_statement)
      .Build();
}

void to_json(nlohmann::json& j, ScriptOptions const& r) {
  j = nlohmann::json::object();
  // 64-bit values travel as decimal text, 7 as "7"; a reader that holds JSON numbers as doubles
  // would lose exactness beyond 2^53.
  JsonSetInt64String(j, "statementByteBudget", r.statement_byte_budget);
  // The wrapper is flattened: its text is the member itself, with no inner object.
  j["keyResultStatement"] = r.key_result_statement.value;
  JsonSetInt64String(j, "statementTimeoutMs", r.statement_timeout);
}

void from_json(nlohmann::json const& j, ScriptOptions& r) {
  // Assigned without a sign check, so an absent member overwrites an earlier budget and a negative
  // one is stored as read.
  r.statement_byte_budget = JsonGetInt64(j, "statementByteBudget");
  JsonGetString(r.key_result_statement.value, j, "keyResultStatement");
  // An absent or negative timeout keeps the old value, so -1 read into a fresh record leaves 0.
  // Null throws here and for the budget, unlike for the text between them.
  JsonGetNonNegative(r.statement_timeout, j, "statementTimeoutMs");
}

std::string JobReference::DebugString(absl::string_view name,
                                      TracingOptions const& options,
                                      int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("job_id", job_id)
      .Field("location", location)
      .Build();
}

void to_json(nlohmann::json& j, JobReference const& r) {
  j = nlohmann::json{{"projectId", r.project_id},
                     {"jobId", r.job_id},
                     {"location", r.location}};
}

// An absent "location" keeps the old one, so a record that is reused can carry a location over
// from an earlier read.
void from_json(nlohmann::json const& j, JobReference& r) {
  JsonGetString(r.project_id, j, "projectId");
  JsonGetString(r.job_id, j, "jobId");
  JsonGetString(r.location, j, "location");
}

std::string ErrorProto::DebugString(absl::string_view name,
                                    TracingOptions const& options,
                                    int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("reason", reason)
      .Field("location", location)
      .Field("message", message)
      .Build();
}

void to_json(nlohmann::json& j, ErrorProto const& r) {
  j = nlohmann::json{
      {"reason", r.reason}, {"location", r.location}, {"message", r.message}};
}

void from_json(nlohmann::json const& j, ErrorProto& r) {
  if (j.is_null()) {
    r = ErrorProto{};
    return;
  }
  r.reason = j.value("reason", std::string());
  r.location = j.value("location", std::string());
  // Read last: a bad "message" throws after the reason and location have been replaced.
  r.message = j.value("message", std::string());
}

nlohmann::json ErrorProtoListToJson(std::vector<ErrorProto> const& errors) {
  // Each element takes the form its `to_json` gives, so an empty record still adds an object with
  // three empty texts.
  return JsonArrayOf(errors);
}

DebugFormatter& DebugErrorProtoList(DebugFormatter& f, absl::string_view name,
                                    std::vector<ErrorProto> const& errors) {
  return DebugRecords(f, name, errors);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
