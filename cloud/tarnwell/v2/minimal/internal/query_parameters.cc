#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

void to_json(nlohmann::json& j, QueryParameterStructType const& t) {
  j = nlohmann::json{{"name", t.name}, {"description", t.description}};
  if (t.type) j["type"] = *t.type;
}

void from_json(nlohmann::json const& j, QueryParameterStructType& t) {
  JsonGetString(t.name, j, "name");
  JsonGetShared(t.type, j, "type");
  JsonGetString(t.description, j, "description");
}

void to_json(nlohmann::json& j, QueryParameterType const& t) {
  j = nlohmann::json{{"type", t.type}, {"structTypes", JsonArrayOf(t.struct_types)}};
  if (t.array_type) j["arrayType"] = *t.array_type;
}

void from_json(nlohmann::json const& j, QueryParameterType& t) {
  JsonGetString(t.type, j, "type");
  JsonGetShared(t.array_type, j, "arrayType");
  JsonGetVector(t.struct_types, j, "structTypes");
}

void to_json(nlohmann::json& j, QueryParameterValue const& v) {
  auto structs = nlohmann::json::object();
  for (auto const& kv : v.struct_values) structs[kv.first] = kv.second;
  j = nlohmann::json{{"arrayValues", JsonArrayOf(v.array_values)},
                     {"structValues", std::move(structs)}};
  if (!v.is_null) j["value"] = v.value;
}

void from_json(nlohmann::json const& j, QueryParameterValue& v) {
  auto const* value = FindMember(j, "value");
  v.is_null = value == nullptr || value->is_null();
  JsonGetString(v.value, j, "value");
  JsonGetVector(v.array_values, j, "arrayValues");
  JsonGetMap(v.struct_values, j, "structValues");
}

std::string QueryParameter::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  DebugFormatter f(name, options, indent);
  f.Field("name", this->name);
  DebugFormatter type("parameter_type", options, f.indent());
  type.Field("type", parameter_type.type);
  for (auto const& s : parameter_type.struct_types) {
    type.Append(DebugFormatter("struct_types", options, type.indent())
                    .Field("name", s.name)
                    .Field("description", s.description)
                    .Build());
  }
  f.Append(type.Build());
  DebugFormatter value("parameter_value", options, f.indent());
  value.Field("value", parameter_value.value);
  if (parameter_value.is_null) value.FieldBool("is_null", true);
  f.Append(value.Build());
  return f.Build();
}

void to_json(nlohmann::json& j, QueryParameter const& p) {
  j = nlohmann::json{{"name", p.name},
                     {"parameterType", p.parameter_type},
                     {"parameterValue", p.parameter_value}};
}

void from_json(nlohmann::json const& j, QueryParameter& p) {
  JsonGetString(p.name, j, "name");
  JsonGetRecord(p.parameter_type, j, "parameterType");
  JsonGetRecord(p.parameter_value, j, "parameterValue");
}

std::string ColumnData::DebugString(absl::string_view name,
                                    TracingOptions const& options,
                                    int indent) const {
  return DebugFormatter(name, options, indent)
      .Field("value", value)
      .FieldBool("is_null", is_null)
      .Build();
}

void to_json(nlohmann::json& j, ColumnData const& c) {
  j = nlohmann::json::object();
  if (c.is_null) {
    j["v"] = nullptr;
  } else {
    j["v"] = c.value;
  }
}

void from_json(nlohmann::json const& j, ColumnData& c) {
  c.is_null = false;
  auto const* v = FindMember(j, "v");
  if (v == nullptr) return;
  if (v->is_null()) {
    c.is_null = true;
  } else if (v->is_string()) {
    c.value = v->get_ref<std::string const&>();
  } else {
    c.value = v->dump();
  }
}

std::string RowData::DebugString(absl::string_view name,
                                 TracingOptions const& options,
                                 int indent) const {
  DebugFormatter f(name, options, indent);
  DebugRecords(f, "columns", columns);
  return f.Build();
}

void to_json(nlohmann::json& j, RowData const& r) {
  j = nlohmann::json{{"f", JsonArrayOf(r.columns)}};
}

void from_json(nlohmann::json const& j, RowData& r) {
  JsonGetVector(r.columns, j, "f");
}

std::vector<RowData> ToRowData(RowTable const& rows) {
  std::vector<RowData> out(rows.size());
  for (std::size_t r = 0; r != rows.size(); ++r) {
    auto& columns = out[r].columns;
    columns.reserve(rows.width(r));
    for (std::size_t c = 0; c != rows.width(r); ++c) {
      auto const cell = rows.cell(r, c);
      columns.push_back(ColumnData{std::string(cell.bytes), cell.is_null});
    }
  }
  return out;
}

RowTable ToRowTable(std::vector<RowData> const& rows) {
  RowTable out;
  for (auto const& row : rows) {
    out.AddRow();
    for (auto const& cell : row.columns) out.AddCell(cell.value, cell.is_null);
  }
  return out;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
