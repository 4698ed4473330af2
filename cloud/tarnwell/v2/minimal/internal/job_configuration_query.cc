/*
 * Converts the query configuration to JSON, back from JSON, and to debug text. The three functions
 * each list the fields by hand: the writer and the reader must agree on the camelCase keys, while
 * the printer uses the snake_case member names. A new field therefore has to be added to all
 * three, as nothing ties the lists together.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_configuration_query.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string JobConfigurationQuery::DebugString(absl::string_view name,
                                               TracingOptions const& options,
                                               int indent) const {
  DebugFormatter f(name, options, indent);
  f.Field("query", query)
      .Field("create_disposition", create_disposition)
      .Field("write_disposition", write_disposition)
      .Field("priority", priority)
      .Field("parameter_mode", parameter_mode)
      .FieldBool("preserve_nulls", preserve_nulls)
      .FieldBool("allow_large_results", allow_large_results)
      .FieldBool("use_query_cache", use_query_cache)
      .FieldBool("flatten_results", flatten_results)
      .FieldBool("use_legacy_sql", use_legacy_sql)
      .FieldBool("create_session", create_session)
      .Field("maximum_bytes_billed", maximum_bytes_billed)
      .FieldVector("schema_update_options", schema_update_options);
  // DebugRecords is a free function that takes the formatter, so the call chain stops here and
  // resumes below on the same object. The order of the calls sets the order of the printed text.
  DebugRecords(f, "connection_properties", connection_properties);
  DebugRecords(f, "query_parameters", query_parameters);
  return f.SubMessage("default_dataset", default_dataset)
      .SubMessage("destination_table", destination_table)
      .SubMessage("time_partitioning", time_partitioning)
      .SubMessage("range_partitioning", range_partitioning)
      .SubMessage("clustering", clustering)
      .SubMessage("destination_encryption_configuration",
                  destination_encryption_configuration)
      .SubMessage("script_options", script_options)
      .SubMessage("system_variables", system_variables)
      .Build();
}

void to_json(nlohmann::json& j, JobConfigurationQuery const& q) {
  // Assigning to j discards whatever it held. Each entry is a pair that begins with a string,
  // which is why nlohmann builds an object from the list; one entry of another shape would turn
  // the whole value into an array. Fields left at their defaults are written too, such as "query"
  // with an empty string and "useQueryCache" with false.
  j = nlohmann::json{
      {"query", q.query},
      {"createDisposition", q.create_disposition},
      {"writeDisposition", q.write_disposition},
      {"priority", q.priority},
      {"parameterMode", q.parameter_mode},
      {"preserveNulls", q.preserve_nulls},
      {"allowLargeResults", q.allow_large_results},
      {"useQueryCache", q.use_query_cache},
      {"flattenResults", q.flatten_results},
      {"useLegacySql", q.use_legacy_sql},
      {"createSession", q.create_session},
      {"queryParameters", JsonArrayOf(q.query_parameters)},
      {"schemaUpdateOptions", q.schema_update_options},
      {"connectionProperties", JsonArrayOf(q.connection_properties)},
      {"defaultDataset", q.default_dataset},
      {"destinationTable", q.destination_table},
      {"timePartitioning", q.time_partitioning},
      {"rangePartitioning", q.range_partitioning},
      {"clustering", q.clustering},
      {"destinationEncryptionConfiguration",
       q.destination_encryption_configuration},
      {"scriptOptions", q.script_options},
      {"systemVariables", q.system_variables},
  };
  // Must come after the assignment above, which would otherwise throw this member away.
  JsonSetInt64String(j, "maximumBytesBilled", q.maximum_bytes_billed);
}

void from_json(nlohmann::json const& j, JobConfigurationQuery& q) {
  JsonGetString(q.query, j, "query");
  JsonGetString(q.create_disposition, j, "createDisposition");
  JsonGetString(q.write_disposition, j, "writeDisposition");
  JsonGetString(q.priority, j, "priority");
  JsonGetString(q.parameter_mode, j, "parameterMode");
  JsonGetBool(q.preserve_nulls, j, "preserveNulls");
  JsonGetBool(q.allow_large_results, j, "allowLargeResults");
  JsonGetBool(q.use_query_cache, j, "useQueryCache");
  JsonGetBool(q.flatten_results, j, "flattenResults");
  JsonGetBool(q.use_legacy_sql, j, "useLegacySql");
  JsonGetBool(q.create_session, j, "createSession");
  // Assigned from the helper's return value, while the other helpers are handed the field itself.
  // Every read therefore overwrites the field, even when the key is absent.
  q.maximum_bytes_billed = JsonGetInt64(j, "maximumBytesBilled");
  JsonGetVector(q.query_parameters, j, "queryParameters");
  JsonGetVector(q.schema_update_options, j, "schemaUpdateOptions");
  JsonGetVector(q.connection_properties, j, "connectionProperties");
  JsonGetRecord(q.default_dataset, j, "defaultDataset");
  JsonGetRecord(q.destination_table, j, "destinationTable");
  JsonGetRecord(q.time_partitioning, j, "timePartitioning");
  JsonGetRecord(q.range_partitioning, j, "rangePartitioning");
  JsonGetRecord(q.clustering, j, "clustering");
  JsonGetRecord(q.destination_encryption_configuration, j,
                "destinationEncryptionConfiguration");
  JsonGetRecord(q.script_options, j, "scriptOptions");
  JsonGetRecord(q.system_variables, j, "systemVariables");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
