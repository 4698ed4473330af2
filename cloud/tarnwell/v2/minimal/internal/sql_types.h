// SQL data types, dynamically typed values and the system variables of a
// query configuration. The one-of fields travel with their alternative's
// index under "sub_type_index" and "kind_index".
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_SQL_TYPES_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_SQL_TYPES_H

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct StandardSqlDataType;

// "type" is written only when set.
struct StandardSqlField {
  std::string name;
  std::shared_ptr<StandardSqlDataType> type;
};
void to_json(nlohmann::json& j, StandardSqlField const& f);
void from_json(nlohmann::json const& j, StandardSqlField& f);

struct StandardSqlStructType {
  std::vector<StandardSqlField> fields;
};

// `sub_type`: none (0), the element type of an array (1; the reference may
// be empty and is then written as null) or the fields of a struct (2).
// A "sub_type_index" that is absent, null or unknown leaves `sub_type`.
struct StandardSqlDataType {
  TypeKind type_kind;
  std::variant<std::monostate, std::shared_ptr<StandardSqlDataType>,
               StandardSqlStructType>
      sub_type;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, StandardSqlDataType const& t);
void from_json(nlohmann::json const& j, StandardSqlDataType& t);

struct Struct;

// One dynamically typed value: null (0), double (1), text (2), bool (3), a
// shared `Struct` (4; an empty reference is written as null) or a list (5).
// A null value writes nothing. Reading an index outside 0 to 5 throws
// `ModelReadError` "Invalid kind_index for Value: <index>"; a null
// "kind_index", or a null "valueKind" for a double or a bool, leaves the
// value unchanged.
struct Value {
  std::variant<std::monostate, double, std::string, bool,
               std::shared_ptr<Struct>, std::vector<Value>>
      value_kind;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, Value const& v);
void from_json(nlohmann::json const& j, Value& v);

struct Struct {
  std::map<std::string, Value> fields;
};
void to_json(nlohmann::json& j, Struct const& s);
void from_json(nlohmann::json const& j, Struct& s);

struct SystemVariables {
  std::map<std::string, StandardSqlDataType> types;
  Struct values;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, SystemVariables const& s);
void from_json(nlohmann::json const& j, SystemVariables& s);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_SQL_TYPES_H
