// The query part of a job's configuration.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CONFIGURATION_QUERY_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CONFIGURATION_QUERY_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tarnwell/v2/minimal/internal/sql_types.h"
#include "cloud/tarnwell/v2/minimal/internal/table_partitioning.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Reading stores -1 in `maximum_bytes_billed` when "maximumBytesBilled" is
// absent. The writer always emits all 23 members; the printer shows the
// connection properties before the query parameters.
struct JobConfigurationQuery {
  // This and the next four fields are plain text, not enums, so the type itself does not limit
  // which values they can hold.
  std::string query;
  std::string create_disposition;
  std::string write_disposition;
  std::string priority;
  std::string parameter_mode;
  // The six flags are plain bools, so a flag nobody set cannot be told from one set to false, and
  // the writer emits false for both.
  bool preserve_nulls = false;
  bool allow_large_results = false;
  bool use_query_cache = false;
  bool flatten_results = false;
  bool use_legacy_sql = false;
  bool create_session = false;
  // A fresh record holds 0 here, but one read from an empty object holds -1, so the two differ in
  // this field.
  std::int64_t maximum_bytes_billed = 0;
  std::vector<QueryParameter> query_parameters;
  std::vector<std::string> schema_update_options;
  std::vector<ConnectionProperty> connection_properties;
  // The records from here down are held by value, with no state for "absent", so the writer emits
  // a member for each even when nothing was filled in.
  DatasetReference default_dataset;
  TableReference destination_table;
  TimePartitioning time_partitioning;
  RangePartitioning range_partitioning;
  Clustering clustering;
  EncryptionConfiguration destination_encryption_configuration;
  ScriptOptions script_options;
  SystemVariables system_variables;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
// nlohmann finds this pair by argument-dependent lookup, so both functions must stay in the
// namespace of JobConfigurationQuery.
void to_json(nlohmann::json& j, JobConfigurationQuery const& q);
void from_json(nlohmann::json const& j, JobConfigurationQuery& q);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CONFIGURATION_QUERY_H
