// The primary key and foreign keys the service reports for a table.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CONSTRAINTS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CONSTRAINTS_H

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

// Reading replaces `columns` (empty when absent); the value must be an
// object (type error 306 otherwise).
struct PrimaryKey {
  // Column names only; the order of the vector is the order written and printed.
  std::vector<std::string> columns;
};
// The conversions are free functions in the namespace of their types, because nlohmann::json looks
// them up there by argument type.
void to_json(nlohmann::json& j, PrimaryKey const& k);
void from_json(nlohmann::json const& j, PrimaryKey& k);

// One pair of column names. It has no DebugString, so ForeignKey::DebugString lists its members,
// and a new member must be added there as well as in the two conversions.
struct ColumnReference {
  std::string referencing_column;
  std::string referenced_column;
};
void to_json(nlohmann::json& j, ColumnReference const& c);
void from_json(nlohmann::json const& j, ColumnReference& c);

struct ForeignKey {
  std::string key_name;
  TableReference referenced_table;
  // One entry per column pair, so a key over two columns holds two entries.
  std::vector<ColumnReference> column_references;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ForeignKey const& k);
void from_json(nlohmann::json const& j, ForeignKey& k);

// A default object has no key columns and no foreign keys. PrimaryKey is held by value, so an
// empty `columns` is what marks a missing primary key.
struct TableConstraints {
  PrimaryKey primary_key;
  std::vector<ForeignKey> foreign_keys;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, TableConstraints const& c);
void from_json(nlohmann::json const& j, TableConstraints& c);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CONSTRAINTS_H
