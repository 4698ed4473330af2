#include "cloud/tarnwell/v2/minimal/internal/table_partitioning.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string TimePartitioning::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("type", type)
      .Field("expiration_time", expiration_time)
      .Field("field", field)
      .Build();
}

void to_json(nlohmann::json& j, TimePartitioning const& p) {
  j = nlohmann::json{{"type", p.type}, {"field", p.field}};
  JsonSetInt64String(j, "expirationTime", p.expiration_time);
}

void from_json(nlohmann::json const& j, TimePartitioning& p) {
  JsonGetString(p.type, j, "type");
  JsonGetString(p.field, j, "field");
  JsonGetNonNegative(p.expiration_time, j, "expirationTime");
}

std::string Range::DebugString(absl::string_view name,
                               TracingOptions const& options,
                               int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("start", start)
      .Field("end", end)
      .Field("interval", interval)
      .Build();
}

void to_json(nlohmann::json& j, Range const& r) {
  j = nlohmann::json{
      {"start", r.start}, {"end", r.end}, {"interval", r.interval}};
}

void from_json(nlohmann::json const& j, Range& r) {
  if (j.is_null()) {
    r = Range{};
    return;
  }
  r.start = j.value("start", std::string());
  r.end = j.value("end", std::string());
  r.interval = j.value("interval", std::string());
}

std::string RangePartitioning::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("field", field)
      .SubMessage("range", range)
      .Build();
}

void to_json(nlohmann::json& j, RangePartitioning const& p) {
  j = nlohmann::json{{"field", p.field}, {"range", p.range}};
}

void from_json(nlohmann::json const& j, RangePartitioning& p) {
  if (j.is_null()) {
    p = RangePartitioning{};
    return;
  }
  p.field = j.value("field", std::string());
  p.range = j.value("range", Range{});
}

std::string Clustering::DebugString(absl::string_view name,
                                    TracingOptions const& options,
                                    int indent) const {
  return DebugFormatter(name, options, indent)
      .FieldVector("fields", fields)
      .Build();
}

void to_json(nlohmann::json& j, Clustering const& c) {
  j = nlohmann::json{{"fields", c.fields}};
}

void from_json(nlohmann::json const& j, Clustering& c) {
  if (j.is_null()) {
    c = Clustering{};
    return;
  }
  c.fields = j.value("fields", std::vector<std::string>());
}

std::string HivePartitioningOptions::DebugString(absl::string_view name,
                                                 TracingOptions const& options,
                                                 int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("mode", mode)
      .Field("source_uri_prefix", source_uri_prefix)
      .FieldBool("require_partition_filter", require_partition_filter)
      .FieldVector("fields", fields)
      .Build();
}

void to_json(nlohmann::json& j, HivePartitioningOptions const& o) {
  j = nlohmann::json{{"mode", o.mode},
                     {"sourceUriPrefix", o.source_uri_prefix},
                     {"requirePartitionFilter", o.require_partition_filter},
                     {"fields", o.fields}};
}

void from_json(nlohmann::json const& j, HivePartitioningOptions& o) {
  JsonGetString(o.mode, j, "mode");
  JsonGetString(o.source_uri_prefix, j, "sourceUriPrefix");
  JsonGetBool(o.require_partition_filter, j, "requirePartitionFilter");
  JsonGetVector(o.fields, j, "fields");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
