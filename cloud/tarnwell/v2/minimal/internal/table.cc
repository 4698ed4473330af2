/*
 * Converts full tables and list entries to and from JSON, and prints them and the metadata view as
 * debug text. nlohmann::json finds the to_json and from_json functions by argument type, so
 * assigning a nested record to a key runs that record's own conversion. Writers first assign a
 * whole object and then add the integer and time keys to it; readers fill an existing record one
 * key at a time. The full table's writer and reader share one list of count keys, but the debug
 * text names its fields separately, so a new count has to be added there by hand.
 */
#include "cloud/tarnwell/v2/minimal/internal/table.h"

#include <array>
#include <utility>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// The counts in declaration order with their keys.
template <typename T>
auto Counts(T& t) {
  using Entry = std::pair<char const*, decltype(&t.num_bytes)>;
  // T is `Table const` when writing and `Table` when reading, so the pointers are to const or to
  // mutable counts and one list serves both directions. They point into `t` and must not outlive
  // it. The size has to match the rows: a thirteenth row under size 12 does not compile, but size
  // 13 with twelve rows would leave a last entry of null pointers, which both callers would
  // dereference.
  return std::array<Entry, 12>{{
      {"numTimeTravelPhysicalBytes", &t.num_time_travel_physical_bytes},
      {"numTotalLogicalBytes", &t.num_total_logical_bytes},
      {"numActiveLogicalBytes", &t.num_active_logical_bytes},
      {"numLongTermLogicalBytes", &t.num_long_term_logical_bytes},
      {"numTotalPhysicalBytes", &t.num_total_physical_bytes},
      {"numActivePhysicalBytes", &t.num_active_physical_bytes},
      {"numLongTermPhysicalBytes", &t.num_long_term_physical_bytes},
      {"numPartitions", &t.num_partitions},
      {"numBytes", &t.num_bytes},
      {"numPhysicalBytes", &t.num_physical_bytes},
      {"numLongTermBytes", &t.num_long_term_bytes},
      {"numRows", &t.num_rows},
  }};
}

}  // namespace

// The result is for people and logs, not for parsing back: it uses the member names rather than
// the JSON keys, and groups fields by kind instead of following the declaration order.
std::string Table::DebugString(absl::string_view name,
                               TracingOptions const& options,
                               int indent) const {
  // Every call in the chain adds to the same temporary formatter, so the order of calls is the
  // order of the output. Nested records get their names through SubMessage; Build ends the chain
  // and yields the string.
  return DebugFormatter(name, options, indent)
      .Field("kind", kind)
      .Field("etag", etag)
      .Field("id", id)
      .Field("self_link", self_link)
      .Field("friendly_name", friendly_name)
      .Field("description", description)
      .Field("type", type)
      .Field("location", location)
      .Field("default_collation", default_collation)
      .Field("max_staleness", max_staleness)
      .FieldBool("require_partition_filter", require_partition_filter)
      .FieldTime("creation_time", creation_time)
      .FieldTime("expiration_time", expiration_time)
      .FieldTime("last_modified_time", last_modified_time)
      .Field("num_time_travel_physical_bytes", num_time_travel_physical_bytes)
      .Field("num_total_logical_bytes", num_total_logical_bytes)
      .Field("num_active_logical_bytes", num_active_logical_bytes)
      .Field("num_long_term_logical_bytes", num_long_term_logical_bytes)
      .Field("num_total_physical_bytes", num_total_physical_bytes)
      .Field("num_active_physical_bytes", num_active_physical_bytes)
      .Field("num_long_term_physical_bytes", num_long_term_physical_bytes)
      .Field("num_partitions", num_partitions)
      .Field("num_bytes", num_bytes)
      .Field("num_physical_bytes", num_physical_bytes)
      .Field("num_long_term_bytes", num_long_term_bytes)
      .FieldMap("labels", labels)
      .SubMessage("table_reference", table_reference)
      .SubMessage("schema", schema)
      .SubMessage("default_rounding_mode", default_rounding_mode)
      .SubMessage("time_partitioning", time_partitioning)
      .SubMessage("range_partitioning", range_partitioning)
      .SubMessage("clustering", clustering)
      .SubMessage("clone_definition", clone_definition)
      .SubMessage("table_constraints", table_constraints)
      .SubMessage("view", view)
      .SubMessage("materialized_view", materialized_view)
      .SubMessage("materialized_view_status", materialized_view_status)
      .Build();
}

void to_json(nlohmann::json& j, Table const& t) {
  // Each inner brace pair starts with a string and has two elements, so nlohmann::json builds an
  // object, not an array. The assignment discards whatever `j` held before.
  j = nlohmann::json{
      {"kind", t.kind},
      {"etag", t.etag},
      {"id", t.id},
      {"selfLink", t.self_link},
      {"friendlyName", t.friendly_name},
      {"description", t.description},
      {"type", t.type},
      {"location", t.location},
      {"defaultCollation", t.default_collation},
      {"maxStaleness", t.max_staleness},
      {"requirePartitionFilter", t.require_partition_filter},
      {"labels", t.labels},
      {"tableReference", t.table_reference},
      {"schema", t.schema},
      {"defaultRoundingMode", t.default_rounding_mode.value},
      {"timePartitioning", t.time_partitioning},
      {"rangePartitioning", t.range_partitioning},
      {"clustering", t.clustering},
      {"cloneDefinition", t.clone_definition},
      {"tableConstraints", t.table_constraints},
      {"view", t.view},
      {"materializedView", t.materialized_view},
      {"materializedViewStatus", t.materialized_view_status},
  };
  // The counts and times have to follow the assignment above, which would wipe out keys set
  // earlier. An entry's `first` is the JSON key and `second` points at the member, so {"numRows",
  // &t.num_rows} writes num_rows under "numRows".
  for (auto const& c : Counts(t)) JsonSetInt64String(j, c.first, *c.second);
  JsonSetTimeMillis(j, "lastModifiedTime", t.last_modified_time);
  JsonSetTimeMillis(j, "expirationTime", t.expiration_time);
  JsonSetTimeMillis(j, "creationTime", t.creation_time);
}

// The keys match those of to_json. The target is an existing table, not a fresh one, so what it
// held before matters wherever a helper leaves its target alone.
void from_json(nlohmann::json const& j, Table& t) {
  JsonGetString(t.kind, j, "kind");
  JsonGetString(t.etag, j, "etag");
  JsonGetString(t.id, j, "id");
  JsonGetString(t.self_link, j, "selfLink");
  JsonGetString(t.friendly_name, j, "friendlyName");
  JsonGetString(t.description, j, "description");
  JsonGetString(t.type, j, "type");
  JsonGetString(t.location, j, "location");
  JsonGetString(t.default_collation, j, "defaultCollation");
  JsonGetString(t.max_staleness, j, "maxStaleness");
  JsonGetBool(t.require_partition_filter, j, "requirePartitionFilter");
  // Assigns every count unconditionally, unlike the calls that take the target as an argument. A
  // default table starts with 0 in num_rows, but after reading an object without "numRows" it
  // holds -1, so 0 means a reported zero.
  for (auto const& c : Counts(t)) *c.second = JsonGetInt64(j, c.first);
  JsonGetMap(t.labels, j, "labels");
  JsonGetRecord(t.table_reference, j, "tableReference");
  JsonGetRecord(t.schema, j, "schema");
  // The rounding mode travels as a bare value, not as an object with a "value" key, so the reader
  // fills the inner string directly, just as to_json writes it.
  JsonGetString(t.default_rounding_mode.value, j, "defaultRoundingMode");
  JsonGetRecord(t.time_partitioning, j, "timePartitioning");
  JsonGetRecord(t.range_partitioning, j, "rangePartitioning");
  JsonGetRecord(t.clustering, j, "clustering");
  JsonGetRecord(t.clone_definition, j, "cloneDefinition");
  JsonGetRecord(t.table_constraints, j, "tableConstraints");
  JsonGetRecord(t.view, j, "view");
  JsonGetRecord(t.materialized_view, j, "materializedView");
  JsonGetRecord(t.materialized_view_status, j, "materializedViewStatus");
  JsonGetNonNegative(t.last_modified_time, j, "lastModifiedTime");
  JsonGetNonNegative(t.expiration_time, j, "expirationTime");
  JsonGetNonNegative(t.creation_time, j, "creationTime");
}

std::string ListFormatTable::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  // A named formatter is needed here, because the nested view block below has to ask it for its
  // current indent.
  DebugFormatter f(name, options, indent);
  f.Field("kind", kind)
      .Field("id", id)
      .Field("friendly_name", friendly_name)
      .Field("type", type)
      .SubMessage("table_reference", table_reference)
      .SubMessage("time_partitioning", time_partitioning)
      .SubMessage("range_partitioning", range_partitioning)
      .SubMessage("clustering", clustering)
      .SubMessage("hive_partitioning_options", hive_partitioning_options);
  // ListFormatView has no DebugString of its own, so its block is built by hand. Passing
  // f.indent() places it at the depth of the surrounding fields, and passing the same options
  // keeps the formatting alike.
  f.Append(DebugFormatter("view", options, f.indent())
               .FieldBool("use_legacy_sql", view.use_legacy_sql)
               .Build());
  return f.FieldMap("labels", labels)
      .Field("creation_time", creation_time)
      .Field("expiration_time", expiration_time)
      .Build();
}

void to_json(nlohmann::json& j, ListFormatTable const& t) {
  j = nlohmann::json{
      {"kind", t.kind},
      {"id", t.id},
      {"friendlyName", t.friendly_name},
      {"type", t.type},
      {"tableReference", t.table_reference},
      {"timePartitioning", t.time_partitioning},
      {"rangePartitioning", t.range_partitioning},
      {"clustering", t.clustering},
      {"hivePartitioningOptions", t.hive_partitioning_options},
      {"view", {{"useLegacySql", t.view.use_legacy_sql}}},
      {"labels", t.labels},
  };
  // These times are already millisecond counts, so they go through the integer writer and not the
  // time point writer that the full table uses. As there, they must come after the assignment to
  // `j`.
  JsonSetInt64String(j, "creationTime", t.creation_time);
  JsonSetInt64String(j, "expirationTime", t.expiration_time);
}

void from_json(nlohmann::json const& j, ListFormatTable& t) {
  JsonGetString(t.kind, j, "kind");
  JsonGetString(t.id, j, "id");
  JsonGetString(t.friendly_name, j, "friendlyName");
  JsonGetString(t.type, j, "type");
  JsonGetRecord(t.table_reference, j, "tableReference");
  JsonGetRecord(t.time_partitioning, j, "timePartitioning");
  JsonGetRecord(t.range_partitioning, j, "rangePartitioning");
  JsonGetRecord(t.clustering, j, "clustering");
  JsonGetRecord(t.hive_partitioning_options, j, "hivePartitioningOptions");
  auto const* view = FindMember(j, "view");
  // The pointer test must come first, since is_null() dereferences it. With "view" absent or null
  // the block is skipped and use_legacy_sql keeps its earlier value, which is false in a new
  // entry.
  if (view != nullptr && !view->is_null()) {
    JsonGetBool(t.view.use_legacy_sql, *view, "useLegacySql");
  }
  JsonGetMap(t.labels, j, "labels");
  JsonGetNonNegative(t.creation_time, j, "creationTime");
  JsonGetNonNegative(t.expiration_time, j, "expirationTime");
}

std::string TableMetadataView::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return DebugFormatter(name, options, indent).Field("value", value).Build();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
