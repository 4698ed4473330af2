#include "cloud/tarnwell/v2/minimal/internal/dml_stats.h"

#include "absl/strings/str_cat.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string DmlStats::DebugString(absl::string_view name,
                                  TracingOptions const& options,
                                  int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("inserted_row_count", inserted_row_count)
      .Field("deleted_row_count", deleted_row_count)
      .Field("updated_row_count", updated_row_count)
      .Build();
}

void to_json(nlohmann::json& j, DmlStats const& d) {
  j = nlohmann::json::object();
  JsonSetInt64String(j, "insertedRowCount", d.inserted_row_count);
  JsonSetInt64String(j, "deletedRowCount", d.deleted_row_count);
  JsonSetInt64String(j, "updatedRowCount", d.updated_row_count);
}

void from_json(nlohmann::json const& j, DmlStats& d) {
  d.inserted_row_count = JsonGetInt64(j, "insertedRowCount");
  d.deleted_row_count = JsonGetInt64(j, "deletedRowCount");
  d.updated_row_count = JsonGetInt64(j, "updatedRowCount");
}

std::string DataFormatOptions::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  DebugFormatter f(name, options, indent);
  f.FieldBool("use_int64_timestamp", use_int64_timestamp);
  f.Append(absl::StrCat(f.Sep(), "timestamp_output_format: ",
                        timestamp_output_format));
  return f.Build();
}

void to_json(nlohmann::json& j, DataFormatOptions const& d) {
  j = nlohmann::json{{"use_int64_timestamp", d.use_int64_timestamp},
                     {"timestamp_output_format", d.timestamp_output_format}};
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
