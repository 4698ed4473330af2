/*
 * Converts the view, materialized view and clone parts of a table to JSON, reads them back, and
 * prints them for logs. Each record is handled field by field: to_json builds an object, from_json
 * fills an existing record from the same keys, and DebugString chains calls on a formatter. Nested
 * records go through their own conversions, so a change to an inner type shows up in the records
 * that hold it. JSON keys and debug labels are separate literals, so a renamed field has to be
 * followed in all three functions by hand.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_view.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string UserDefinedFunctionResource::DebugString(
    absl::string_view name, TracingOptions const& options, int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("resource_uri", resource_uri)
      .Field("inline_code", inline_code)
      .Build();
}

void to_json(nlohmann::json& j, UserDefinedFunctionResource const& r) {
  // Both keys are written even when a string is empty. The assignment replaces whatever j held
  // before.
  j = nlohmann::json{{"resourceUri", r.resource_uri},
                     {"inlineCode", r.inline_code}};
}

void from_json(nlohmann::json const& j, UserDefinedFunctionResource& r) {
  JsonGetString(r.resource_uri, j, "resourceUri");
  JsonGetString(r.inline_code, j, "inlineCode");
}

std::string ViewDefinition::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  // The formatter needs a name here because DebugRecords takes it as an argument, which the single
  // chained expression of the other records cannot do.
  DebugFormatter f(name, options, indent);
  f.Field("query", query).FieldBool("use_legacy_sql", use_legacy_sql);
  DebugRecords(f, "user_defined_function_resources",
               user_defined_function_resources);
  return f.Build();
}

void to_json(nlohmann::json& j, ViewDefinition const& v) {
  // The vector is turned into a JSON array first, so it sits under one key as a single value of
  // the object.
  j = nlohmann::json{{"query", v.query},
                     {"useLegacySql", v.use_legacy_sql},
                     {"userDefinedFunctionResources",
                      JsonArrayOf(v.user_defined_function_resources)}};
}

void from_json(nlohmann::json const& j, ViewDefinition& v) {
  JsonGetString(v.query, j, "query");
  JsonGetBool(v.use_legacy_sql, j, "useLegacySql");
  JsonGetVector(v.user_defined_function_resources, j,
                "userDefinedFunctionResources");
}

std::string MaterializedViewDefinition::DebugString(
    absl::string_view name, TracingOptions const& options, int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("query", query)
      .FieldBool("enable_refresh", enable_refresh)
      .Field("refresh_interval_time", refresh_interval_time)
      .FieldTime("last_refresh_time", last_refresh_time)
      .Build();
}

void to_json(nlohmann::json& j, MaterializedViewDefinition const& v) {
  // nlohmann::json keeps object keys sorted, so the order of these pairs does not reach the text:
  // enableRefresh is dumped before query.
  j = nlohmann::json{{"query", v.query}, {"enableRefresh", v.enable_refresh}};
  // The helpers add keys to the object assigned above. Called before that assignment, their keys
  // would be lost, because it replaces j as a whole.
  JsonSetInt64String(j, "refreshIntervalMs", v.refresh_interval_time);
  JsonSetTimeMillis(j, "lastRefreshTime", v.last_refresh_time);
}

void from_json(nlohmann::json const& j, MaterializedViewDefinition& v) {
  JsonGetString(v.query, j, "query");
  JsonGetBool(v.enable_refresh, j, "enableRefresh");
  // The interval and the time point go through the same helper, and only the type of the
  // destination tells the two calls apart. Changing a field's type therefore changes how its
  // number is read.
  JsonGetNonNegative(v.refresh_interval_time, j, "refreshIntervalMs");
  JsonGetNonNegative(v.last_refresh_time, j, "lastRefreshTime");
}

std::string MaterializedViewStatus::DebugString(absl::string_view name,
                                                TracingOptions const& options,
                                                int indent) const {
  return DebugFormatter(name, options, indent)
      .SubMessage("last_refresh_status", last_refresh_status)
      .FieldTime("refresh_watermark", refresh_watermark)
      .Build();
}

void to_json(nlohmann::json& j, MaterializedViewStatus const& s) {
  // The double braces matter: a list holding one (string, value) pair becomes an object with one
  // key, while a single pair of braces would make a two-element array. The nested status is
  // converted by the to_json of its own type.
  j = nlohmann::json{{"lastRefreshStatus", s.last_refresh_status}};
  JsonSetTimeMillis(j, "refreshWatermark", s.refresh_watermark);
}

void from_json(nlohmann::json const& j, MaterializedViewStatus& s) {
  // The nested status is read as a record of its own, from the object under its key, and not from
  // keys of j itself.
  JsonGetRecord(s.last_refresh_status, j, "lastRefreshStatus");
  JsonGetNonNegative(s.refresh_watermark, j, "refreshWatermark");
}

std::string CloneDefinition::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  return DebugFormatter(name, options, indent)
      .SubMessage("base_table_reference", base_table_reference)
      .FieldTime("clone_time", clone_time)
      .Build();
}

void to_json(nlohmann::json& j, CloneDefinition const& c) {
  // As with the refresh status, the outer braces make this an object with one key. The clone time
  // is added afterwards, once j is an object.
  j = nlohmann::json{{"baseTableReference", c.base_table_reference}};
  JsonSetTimeMillis(j, "cloneTime", c.clone_time);
}

void from_json(nlohmann::json const& j, CloneDefinition& c) {
  JsonGetRecord(c.base_table_reference, j, "baseTableReference");
  JsonGetNonNegative(c.clone_time, j, "cloneTime");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
