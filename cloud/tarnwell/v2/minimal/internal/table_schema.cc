/*
 * Converts column schemas between JSON and structs and renders them as debug text. Nested columns
 * are read by recursion between the column reader and ReadSubfields. Reading updates its target in
 * place: an absent or null key mostly keeps the former value, while the three sizes are always
 * assigned. Writing emits the full set of keys whatever the values are.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// `names` from the member's own "names"; the member must be an object.
void ReadNameList(std::vector<std::string>& names, nlohmann::json const& j,
                  char const* key) {
  auto const* member = FindMember(j, key);
  if (member == nullptr || member->is_null()) return;
  // An object without "names" yields the empty default, so {} clears the list, whereas an absent
  // or null member keeps it. A member that is not an object makes value() throw.
  names = member->value("names", std::vector<std::string>());
}

void ReadSubfields(std::vector<std::shared_ptr<TableFieldSchema>>& fields,
                   nlohmann::json const& j) {
  auto const* member = FindMember(j, "fields");
  if (member == nullptr || member->is_null()) return;
  // The written shape nests the list in an object; a plain array is read
  // as the list itself.
  nlohmann::json const* list = member;
  if (!member->is_array()) {
    // For {"fields":{"fields":[...]}} this finds the inner array. An absent or null inner list
    // keeps the former subfields, just as an absent outer member does.
    list = FindMember(*member, "fields");
    if (list == nullptr || list->is_null()) return;
    if (!list->is_array()) ThrowTypeError("type must be array, but is ", *list);
  }
  // Filled aside and moved in at the end, so an element that throws leaves the former subfields in
  // place.
  std::vector<std::shared_ptr<TableFieldSchema>> result;
  result.reserve(list->size());
  for (auto const& element : *list) {
    auto field = std::make_shared<TableFieldSchema>();
    // This calls ReadSubfields again for the element's own "fields", so the recursion goes as deep
    // as the input nests.
    from_json(element, *field);
    result.push_back(std::move(field));
  }
  fields = std::move(result);
}

nlohmann::json SubfieldsToJson(
    std::vector<std::shared_ptr<TableFieldSchema>> const& fields) {
  auto array = nlohmann::json::array();
  for (auto const& f : fields) {
    // Null pointers are skipped, so the written array can be shorter than the vector.
    if (f) array.push_back(*f);
  }
  return nlohmann::json{{"fields", std::move(array)}};
}

}  // namespace

std::string TableFieldSchema::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  DebugFormatter f(name, options, indent);
  // The parameter `name` labels the printed block and hides the member, hence this->name for the
  // column's own name.
  f.Field("name", this->name)
      .Field("type", type)
      .Field("mode", mode)
      .Field("description", description)
      .Field("collation", collation)
      .Field("default_value_expression", default_value_expression)
      .Field("max_length", max_length)
      .Field("precision", precision)
      .Field("scale", scale);
  // Each nested block is built by its own formatter at the current indent and then appended as
  // finished text.
  f.Append(DebugFormatter("categories", options, f.indent())
               .FieldVector("names", categories.names)
               .Build());
  f.Append(DebugFormatter("policy_tags", options, f.indent())
               .FieldVector("names", policy_tags.names)
               .Build());
  f.SubMessage("rounding_mode", rounding_mode);
  f.Append(DebugFormatter("range_element_type", options, f.indent())
               .Field("type", range_element_type.type)
               .Build());
  return f.Build();
}

void to_json(nlohmann::json& j, TableFieldSchema const& f) {
  j = nlohmann::json{
      {"name", f.name},
      {"type", f.type},
      {"mode", f.mode},
      {"description", f.description},
      {"collation", f.collation},
      {"defaultValueExpression", f.default_value_expression},
      {"fields", SubfieldsToJson(f.fields)},
      {"categories", {{"names", f.categories.names}}},
      {"policyTags", {{"names", f.policy_tags.names}}},
      {"roundingMode", f.rounding_mode.value},
      {"rangeElementType", {{"type", f.range_element_type.type}}},
  };
  // Sizes are written as decimal strings: 10 becomes "10", and the -1 of an absent key becomes
  // "-1".
  JsonSetInt64String(j, "maxLength", f.max_length);
  JsonSetInt64String(j, "precision", f.precision);
  JsonSetInt64String(j, "scale", f.scale);
}

void from_json(nlohmann::json const& j, TableFieldSchema& f) {
  JsonGetString(f.name, j, "name");
  JsonGetString(f.type, j, "type");
  JsonGetString(f.mode, j, "mode");
  JsonGetString(f.description, j, "description");
  JsonGetString(f.collation, j, "collation");
  JsonGetString(f.default_value_expression, j, "defaultValueExpression");
  // Unlike the strings above, an absent size does not keep the old value but becomes -1, and null
  // throws. A throw here leaves the strings above already updated and the members below untouched.
  f.max_length = JsonGetInt64(j, "maxLength");
  f.precision = JsonGetInt64(j, "precision");
  f.scale = JsonGetInt64(j, "scale");
  ReadSubfields(f.fields, j);
  ReadNameList(f.categories.names, j, "categories");
  ReadNameList(f.policy_tags.names, j, "policyTags");
  JsonGetString(f.rounding_mode.value, j, "roundingMode");
  auto const* range = FindMember(j, "rangeElementType");
  if (range != nullptr && !range->is_null()) {
    // An object without "type" resets the type to empty; absent or null keeps it.
    f.range_element_type.type = range->value("type", std::string());
  }
}

std::string TableSchema::DebugString(absl::string_view name,
                                     TracingOptions const& options,
                                     int indent) const {
  DebugFormatter f(name, options, indent);
  DebugRecords(f, "fields", fields);
  return f.Build();
}

void to_json(nlohmann::json& j, TableSchema const& s) {
  j = nlohmann::json{{"fields", JsonArrayOf(s.fields)}};
}

void from_json(nlohmann::json const& j, TableSchema& s) {
  // Only a plain array is accepted here; the nested object shape is read for a column's subfields
  // alone.
  JsonGetVector(s.fields, j, "fields");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
