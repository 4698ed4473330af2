// Query parameters (recursive types and nested values) and the rows of a
// query result.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_PARAMETERS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_PARAMETERS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct QueryParameterType;

// One field of a struct parameter type; "type" is written only when set.
struct QueryParameterStructType {
  std::string name;
  std::shared_ptr<QueryParameterType> type;
  std::string description;
};
void to_json(nlohmann::json& j, QueryParameterStructType const& t);
void from_json(nlohmann::json const& j, QueryParameterStructType& t);

// The type of a parameter. Copies share the referenced element and field
// types.
struct QueryParameterType {
  std::string type;
  std::shared_ptr<QueryParameterType> array_type;
  std::vector<QueryParameterStructType> struct_types;
};
void to_json(nlohmann::json& j, QueryParameterType const& t);
void from_json(nlohmann::json const& j, QueryParameterType& t);

// The value of a parameter; nested values are held by value. A NULL value
// (`is_null`) is written without "value"; reading sets `is_null` when
// "value" is absent or null.
struct QueryParameterValue {
  std::string value;
  bool is_null = false;
  std::vector<QueryParameterValue> array_values;
  std::map<std::string, QueryParameterValue> struct_values;
};
void to_json(nlohmann::json& j, QueryParameterValue const& v);
void from_json(nlohmann::json const& j, QueryParameterValue& v);

struct QueryParameter {
  std::string name;
  QueryParameterType parameter_type;
  QueryParameterValue parameter_value;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, QueryParameter const& p);
void from_json(nlohmann::json const& j, QueryParameter& p);

// One cell of a result row. A "v" that is neither text nor null is kept as
// its compact JSON text (non-ASCII characters unescaped); a null "v" sets
// `is_null` and is written back as null.
struct ColumnData {
  std::string value;
  bool is_null = false;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ColumnData const& c);
void from_json(nlohmann::json const& j, ColumnData& c);

struct RowData {
  std::vector<ColumnData> columns;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, RowData const& r);
void from_json(nlohmann::json const& j, RowData& r);

// A page's rows as records and back, for readers that want a record per
// row (listings of a few rows, tests, logs).
std::vector<RowData> ToRowData(RowTable const& rows);
RowTable ToRowTable(std::vector<RowData> const& rows);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_PARAMETERS_H
