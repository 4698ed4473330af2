/*
 * Turns SQL types, dynamic values and system variables into JSON and back, and into debug text.
 * The types nest, so writing an array, struct or list leads back into these same functions for its
 * parts. A one-of field is written with the index of its alternative, and the reader looks at that
 * index first to decide which member to read and how. Reads work on an object that may already
 * hold data, and several paths leave its one-of field as it was.
 */
#include "cloud/tarnwell/v2/minimal/internal/sql_types.h"

#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// A present, non-null index read like `JsonGetInt`; false otherwise.
bool ReadIndex(std::int32_t& index, nlohmann::json const& j, char const* key) {
  // Checked here so that the caller can tell an index that was not given from a given 0, and leave
  // its field alone.
  auto const* member = FindMember(j, key);
  if (member == nullptr || member->is_null()) return false;
  return JsonGetInt(index, j, key);
}

}  // namespace

void to_json(nlohmann::json& j, StandardSqlField const& f) {
  j = nlohmann::json{{"name", f.name}};
  if (f.type) j["type"] = *f.type;
}

void from_json(nlohmann::json const& j, StandardSqlField& f) {
  JsonGetString(f.name, j, "name");
  JsonGetShared(f.type, j, "type");
}

// Prints the kind alone; the element type or the struct's fields do not appear in the text.
std::string StandardSqlDataType::DebugString(absl::string_view name,
                                             TracingOptions const& options,
                                             int indent) const {
  return DebugFormatter(name, options, indent)
      .SubMessage("type_kind", type_kind)
      .Build();
}

void to_json(nlohmann::json& j, StandardSqlDataType const& t) {
  j = nlohmann::json{{"typeKind", t.type_kind.value}};
  if (auto const* element =
          std::get_if<std::shared_ptr<StandardSqlDataType>>(&t.sub_type)) {
    // An empty reference is written as null rather than left out, so that reading it back gives
    // alternative 1 with an empty reference, not an unset `sub_type`.
    j["arrayElementType"] =
        *element ? nlohmann::json(**element) : nlohmann::json(nullptr);
    j["sub_type_index"] = 1;
  } else if (auto const* s = std::get_if<StandardSqlStructType>(&t.sub_type)) {
    j["structType"] = nlohmann::json{{"fields", JsonArrayOf(s->fields)}};
    j["sub_type_index"] = 2;
  }
}

// `type_kind` is read before the index is looked at, so it can change even when `sub_type` stays
// as it was.
void from_json(nlohmann::json const& j, StandardSqlDataType& t) {
  JsonGetString(t.type_kind.value, j, "typeKind");
  std::int32_t index = 0;
  if (!ReadIndex(index, j, "sub_type_index")) return;
  if (index == 1) {
    std::shared_ptr<StandardSqlDataType> element;
    if (JsonGetShared(element, j, "arrayElementType")) {
      t.sub_type = std::move(element);
    }
  } else if (index == 2) {
    auto const* member = FindMember(j, "structType");
    // A missing "structType" leaves `sub_type` alone, while a null one selects a struct of no
    // fields.
    if (member == nullptr) return;
    StandardSqlStructType s;
    if (!member->is_null()) JsonGetVector(s.fields, *member, "fields");
    t.sub_type = std::move(s);
  }
}

// Lists, `Struct` references and null values print as an empty text.
std::string Value::DebugString(absl::string_view name,
                               TracingOptions const& options,
                               int indent) const {
  DebugFormatter f(name, options, indent);
  if (auto const* d = std::get_if<double>(&value_kind)) {
    f.Field("value_kind", *d);
  } else if (auto const* s = std::get_if<std::string>(&value_kind)) {
    f.Field("value_kind", *s);
  } else if (auto const* b = std::get_if<bool>(&value_kind)) {
    f.FieldBool("value_kind", *b);
  } else {
    f.Field("value_kind", "");
  }
  return f.Build();
}

void to_json(nlohmann::json& j, Value const& v) {
  // The variant's position is the number written to JSON, so reordering the alternatives of
  // `value_kind` would change the format and must go with the switch in `from_json`.
  auto const index = v.value_kind.index();
  // A null value writes nothing: an array element or map member stays null.
  if (index == 0) return;
  nlohmann::json content;
  if (auto const* d = std::get_if<double>(&v.value_kind)) {
    content = *d;
  } else if (auto const* s = std::get_if<std::string>(&v.value_kind)) {
    content = *s;
  } else if (auto const* b = std::get_if<bool>(&v.value_kind)) {
    content = *b;
  } else if (auto const* p = std::get_if<std::shared_ptr<Struct>>(&v.value_kind)) {
    // With an empty reference `content` stays null, and index 4 still records which alternative
    // was held.
    if (*p) content = **p;
  } else if (auto const* l = std::get_if<std::vector<Value>>(&v.value_kind)) {
    content = JsonArrayOf(*l);
  }
  j = nlohmann::json{{"kind_index", static_cast<int>(index)},
                     {"valueKind", std::move(content)}};
}

void from_json(nlohmann::json const& j, Value& v) {
  std::int32_t index = 0;
  if (!ReadIndex(index, j, "kind_index")) return;
  // The range is checked before "valueKind" is looked up, so {"kind_index":9} throws even with no
  // content.
  if (index < 0 || index > 5) {
    auto message = absl::StrCat("Invalid kind_index for Value: ", index);
    KV_LOG(ERROR) << message;
    throw ModelReadError(message);
  }
  auto const* content = FindMember(j, "valueKind");
  // Index 0 does not reset `v` to null: a value that held "old" still holds it afterwards.
  if (index == 0 || content == nullptr) return;
  switch (index) {
    case 1:
      if (content->is_null()) return;
      if (!content->is_number()) {
        ThrowTypeError("type must be number, but is ", *content);
      }
      v.value_kind = content->get<double>();
      return;
    case 2: {
      // Text, `Struct` and list are read into a local and moved in afterwards, so a read that
      // throws leaves `v` as it was. A null "valueKind" still selects the alternative here, with
      // an empty text, reference or list.
      std::string text;
      JsonGetString(text, j, "valueKind");
      v.value_kind = std::move(text);
      return;
    }
    case 3:
      if (content->is_null()) return;
      if (!content->is_boolean()) {
        ThrowTypeError("type must be boolean, but is ", *content);
      }
      v.value_kind = content->get<bool>();
      return;
    case 4: {
      std::shared_ptr<Struct> s;
      JsonGetShared(s, j, "valueKind");
      v.value_kind = std::move(s);
      return;
    }
    // Just index 5 gets here, as the range check and the test for 0 have dealt with the others.
    default: {
      std::vector<Value> list;
      JsonGetVector(list, j, "valueKind");
      v.value_kind = std::move(list);
      return;
    }
  }
}

void to_json(nlohmann::json& j, Struct const& s) {
  // Starting from an object makes an empty map come out as {} and not null. A null value keeps its
  // key, with null beside it.
  auto fields = nlohmann::json::object();
  for (auto const& kv : s.fields) fields[kv.first] = kv.second;
  j = nlohmann::json{{"fields", std::move(fields)}};
}

void from_json(nlohmann::json const& j, Struct& s) {
  JsonGetMap(s.fields, j, "fields");
}

std::string SystemVariables::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  DebugFormatter f(name, options, indent);
  // Writes one map entry as a block holding `key` and `value`, such as types { key: "v" value {
  // ... } }. The entry is built at the indent of `outer` and then appended to it as finished text.
  auto keyed = [&options](DebugFormatter& outer, absl::string_view block,
                          std::string const& key, auto const& value) {
    DebugFormatter entry(block, options, outer.indent());
    entry.Append(absl::StrCat(entry.Sep(), "key: \"", key, "\""));
    entry.SubMessage("value", value);
    outer.Append(entry.Build());
  };
  for (auto const& kv : types) keyed(f, "types", kv.first, kv.second);
  // The "values" block is put together by hand so that its fields appear as key and value entries
  // like those of `types`. It has to be built before it is appended to `f`.
  DebugFormatter v("values", options, f.indent());
  for (auto const& kv : values.fields) keyed(v, "fields", kv.first, kv.second);
  f.Append(v.Build());
  return f.Build();
}

void to_json(nlohmann::json& j, SystemVariables const& s) {
  auto types = nlohmann::json::object();
  for (auto const& kv : s.types) types[kv.first] = kv.second;
  j = nlohmann::json{{"types", std::move(types)}, {"values", s.values}};
}

void from_json(nlohmann::json const& j, SystemVariables& s) {
  JsonGetMap(s.types, j, "types");
  JsonGetRecord(s.values, j, "values");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
