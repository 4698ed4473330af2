/*
 * Converts the query statistics of a job to JSON, back from JSON, and to debug text. Each
 * direction is one flat function that names the members itself and hands nested lists and records
 * to shared helpers, so a new member has to be added to the reader and the writer separately, and
 * to DebugString if it should be printed. Most 64-bit counts travel as strings and are read by one
 * helper, while the billing tier is a JSON number with a reader of its own. Reading works in place
 * and in a fixed order.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_query_statistics.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// "billingTier": any number, a double truncated toward zero and saturated.
void ReadBillingTier(std::int64_t& target, nlohmann::json const& j) {
  auto const* member = FindMember(j, "billingTier");
  // An absent or null tier keeps what target already held, 0 in a fresh object. The other counts
  // become -1 when absent.
  if (member == nullptr || member->is_null()) return;
  // The JSON library keeps three kinds of number, and its parser stores a non-negative integer as
  // unsigned and a negative one as signed, so 2 and -2 take different branches.
  switch (member->type()) {
    case nlohmann::json::value_t::number_integer:
      target = member->get<std::int64_t>();
      return;
    case nlohmann::json::value_t::number_unsigned:
      target = static_cast<std::int64_t>(member->get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      // Takes the double route even for whole values such as 2.0; 2.9 gives 2 and -2.9 gives -2.
      target = SaturateToInt64(member->get<double>());
      return;
    default:
      // Strings end up here too, so "1" is refused for the tier although the other counts are
      // written as strings. The target has not been touched at this point.
      ThrowTypeError("type must be number, but is ", *member);
  }
}

}  // namespace

// The text uses the member names, such as project_id, while the JSON functions below use
// "projectId".
std::string RowAccessPolicyReference::DebugString(absl::string_view name,
                                                  TracingOptions const& options,
                                                  int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("dataset_id", dataset_id)
      .Field("table_id", table_id)
      .Field("policy_id", policy_id)
      .Build();
}

void to_json(nlohmann::json& j, RowAccessPolicyReference const& r) {
  // All four ids are written even when empty, so a query without such a policy still shows an
  // object with empty strings.
  j = nlohmann::json{{"projectId", r.project_id},
                     {"datasetId", r.dataset_id},
                     {"tableId", r.table_id},
                     {"policyId", r.policy_id}};
}

void from_json(nlohmann::json const& j, RowAccessPolicyReference& r) {
  JsonGetString(r.project_id, j, "projectId");
  JsonGetString(r.dataset_id, j, "datasetId");
  JsonGetString(r.table_id, j, "tableId");
  JsonGetString(r.policy_id, j, "policyId");
}

std::string JobQueryStatistics::DebugString(absl::string_view name,
                                            TracingOptions const& options,
                                            int indent) const {
  // Named rather than chained throughout, because DebugRecords takes the formatter as an argument.
  // The scalars, the lists and the single records all add to this one f, and the order of the
  // calls is the order of the text.
  DebugFormatter f(name, options, indent);
  f.Field("estimated_bytes_processed", estimated_bytes_processed)
      .Field("total_partitions_processed", total_partitions_processed)
      .Field("total_bytes_processed", total_bytes_processed)
      .Field("total_bytes_billed", total_bytes_billed)
      .Field("billing_tier", billing_tier)
      .Field("num_dml_affected_rows", num_dml_affected_rows)
      .Field("ddl_affected_row_access_policy_count",
             ddl_affected_row_access_policy_count)
      .Field("total_bytes_processed_accuracy", total_bytes_processed_accuracy)
      .Field("statement_type", statement_type)
      .Field("ddl_operation_performed", ddl_operation_performed)
      .Field("total_slot_time", total_slot_time)
      .FieldBool("cache_hit", cache_hit);
  // The label is passed along with the list, so it must be kept equal to the member name by hand.
  DebugRecords(f, "query_plan", query_plan);
  DebugRecords(f, "timeline", timeline);
  DebugRecords(f, "referenced_tables", referenced_tables);
  DebugRecords(f, "referenced_routines", referenced_routines);
  // These calls have no condition on the content, so records the query did not use are handed to
  // the formatter as well.
  return f.SubMessage("schema", schema)
      .SubMessage("dml_stats", dml_stats)
      .SubMessage("ddl_target_table", ddl_target_table)
      .SubMessage("ddl_target_row_access_policy", ddl_target_row_access_policy)
      .SubMessage("ddl_target_routine", ddl_target_routine)
      .SubMessage("ddl_target_dataset", ddl_target_dataset)
      .SubMessage("dcl_target_table", dcl_target_table)
      .SubMessage("dcl_target_view", dcl_target_view)
      .SubMessage("dcl_target_dataset", dcl_target_dataset)
      .SubMessage("search_statistics", search_statistics)
      .SubMessage("performance_insights", performance_insights)
      .SubMessage("materialized_view_statistics", materialized_view_statistics)
      .SubMessage("metadata_cache_statistics", metadata_cache_statistics)
      .Build();
}

void to_json(nlohmann::json& j, JobQueryStatistics const& s) {
  // Assigning the whole object discards what j held before, so the JsonSetInt64String calls have
  // to follow it. The 23 keys here and the 8 added below cover the 31 members of the struct.
  j = nlohmann::json{
      {"billingTier", s.billing_tier},
      {"totalBytesProcessedAccuracy", s.total_bytes_processed_accuracy},
      {"statementType", s.statement_type},
      {"ddlOperationPerformed", s.ddl_operation_performed},
      {"cacheHit", s.cache_hit},
      {"queryPlan", JsonArrayOf(s.query_plan)},
      {"timeline", JsonArrayOf(s.timeline)},
      {"referencedTables", JsonArrayOf(s.referenced_tables)},
      {"referencedRoutines", JsonArrayOf(s.referenced_routines)},
      {"undeclaredQueryParameters", JsonArrayOf(s.undeclared_query_parameters)},
      {"schema", s.schema},
      {"dmlStats", s.dml_stats},
      {"ddlTargetTable", s.ddl_target_table},
      {"ddlTargetRowAccessPolicy", s.ddl_target_row_access_policy},
      {"ddlTargetRoutine", s.ddl_target_routine},
      {"ddlTargetDataset", s.ddl_target_dataset},
      {"dclTargetTable", s.dcl_target_table},
      {"dclTargetView", s.dcl_target_view},
      {"dclTargetDataset", s.dcl_target_dataset},
      {"searchStatistics", s.search_statistics},
      {"performanceInsights", s.performance_insights},
      {"materializedViewStatistics", s.materialized_view_statistics},
      {"metadataCacheStatistics", s.metadata_cache_statistics},
  };
  JsonSetInt64String(j, "estimatedBytesProcessed", s.estimated_bytes_processed);
  JsonSetInt64String(j, "totalPartitionsProcessed", s.total_partitions_processed);
  JsonSetInt64String(j, "totalBytesProcessed", s.total_bytes_processed);
  JsonSetInt64String(j, "totalBytesBilled", s.total_bytes_billed);
  JsonSetInt64String(j, "numDmlAffectedRows", s.num_dml_affected_rows);
  JsonSetInt64String(j, "ddlAffectedRowAccessPolicyCount",
                     s.ddl_affected_row_access_policy_count);
  // Present in JSON although DebugString leaves it out; the same goes for
  // "undeclaredQueryParameters" above.
  JsonSetInt64String(j, "transferredBytes", s.transferred_bytes);
  // The key names the unit, milliseconds, which the member carries in its type instead.
  JsonSetInt64String(j, "totalSlotMs", s.total_slot_time);
}

void from_json(nlohmann::json const& j, JobQueryStatistics& s) {
  // Results of JsonGetInt64 are assigned unconditionally, so reading into a used object resets a
  // count to -1 when its key is absent. A caller can thus tell an unknown count from a real 0.
  s.estimated_bytes_processed = JsonGetInt64(j, "estimatedBytesProcessed");
  s.total_partitions_processed = JsonGetInt64(j, "totalPartitionsProcessed");
  s.total_bytes_processed = JsonGetInt64(j, "totalBytesProcessed");
  s.total_bytes_billed = JsonGetInt64(j, "totalBytesBilled");
  // Goes through its own reader because the tier is not a string in JSON. An error here leaves the
  // four counts above already stored and the members below as they were.
  ReadBillingTier(s.billing_tier, j);
  s.num_dml_affected_rows = JsonGetInt64(j, "numDmlAffectedRows");
  s.ddl_affected_row_access_policy_count =
      JsonGetInt64(j, "ddlAffectedRowAccessPolicyCount");
  s.transferred_bytes = JsonGetInt64(j, "transferredBytes");
  // From here on the helpers get the member itself rather than returning a value, so they decide
  // whether to change it.
  JsonGetString(s.total_bytes_processed_accuracy, j,
                "totalBytesProcessedAccuracy");
  JsonGetString(s.statement_type, j, "statementType");
  JsonGetString(s.ddl_operation_performed, j, "ddlOperationPerformed");
  JsonGetBool(s.cache_hit, j, "cacheHit");
  JsonGetVector(s.query_plan, j, "queryPlan");
  JsonGetVector(s.timeline, j, "timeline");
  JsonGetVector(s.referenced_tables, j, "referencedTables");
  JsonGetVector(s.referenced_routines, j, "referencedRoutines");
  JsonGetVector(s.undeclared_query_parameters, j, "undeclaredQueryParameters");
  // The nested records come after the scalars and lists; a type error inside one of them ends the
  // read with everything before it already filled in.
  JsonGetRecord(s.schema, j, "schema");
  JsonGetRecord(s.dml_stats, j, "dmlStats");
  JsonGetRecord(s.ddl_target_table, j, "ddlTargetTable");
  JsonGetRecord(s.ddl_target_row_access_policy, j, "ddlTargetRowAccessPolicy");
  JsonGetRecord(s.ddl_target_routine, j, "ddlTargetRoutine");
  JsonGetRecord(s.ddl_target_dataset, j, "ddlTargetDataset");
  JsonGetRecord(s.dcl_target_table, j, "dclTargetTable");
  JsonGetRecord(s.dcl_target_view, j, "dclTargetView");
  JsonGetRecord(s.dcl_target_dataset, j, "dclTargetDataset");
  JsonGetRecord(s.search_statistics, j, "searchStatistics");
  JsonGetRecord(s.performance_insights, j, "performanceInsights");
  JsonGetRecord(s.materialized_view_statistics, j, "materializedViewStatistics");
  JsonGetRecord(s.metadata_cache_statistics, j, "metadataCacheStatistics");
  // Read as a non-negative duration, not with JsonGetInt64, so the -1 used for absent counts does
  // not apply to the slot time. Being last, it is not reached when an earlier key fails.
  JsonGetNonNegative(s.total_slot_time, j, "totalSlotMs");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
