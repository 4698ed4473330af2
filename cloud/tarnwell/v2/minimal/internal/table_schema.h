// The column schema of a table or a query result.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_SCHEMA_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_SCHEMA_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct CategoryList {
  std::vector<std::string> names;
};

struct PolicyTagList {
  std::vector<std::string> names;
};

// The element type of a range column.
struct FieldElementType {
  std::string type;
};

// One column. Reading stores -1 in each of the three sizes whose key is
// absent. Subfields are shared between copies and never changed after
// reading; a column's "fields" is read both as {"fields": [...]} and as a
// plain array, and written in the first shape.
struct TableFieldSchema {
  std::string name;
  std::string type;
  std::string mode;
  std::string description;
  std::string collation;
  std::string default_value_expression;
  std::int64_t max_length = 0;
  std::int64_t precision = 0;
  std::int64_t scale = 0;
  std::vector<std::shared_ptr<TableFieldSchema>> fields;
  CategoryList categories;
  PolicyTagList policy_tags;
  RoundingMode rounding_mode;
  FieldElementType range_element_type;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, TableFieldSchema const& f);
void from_json(nlohmann::json const& j, TableFieldSchema& f);

struct TableSchema {
  std::vector<TableFieldSchema> fields;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, TableSchema const& s);
void from_json(nlohmann::json const& j, TableSchema& s);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_SCHEMA_H
