#include "testing/driver/result_builders.h"

#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_testing {
namespace {

using ::nlohmann::json;

// Splits at `separator` outside parentheses and brackets.
std::vector<absl::string_view> SplitTopLevel(absl::string_view text,
                                             char separator) {
  std::vector<absl::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(' || text[i] == '[') ++depth;
    if (text[i] == ')' || text[i] == ']') --depth;
    if (text[i] == separator && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

void SetSizes(tw::TableFieldSchema& field);

tw::TableFieldSchema MakeField(absl::string_view text) {
  tw::TableFieldSchema field;
  const std::size_t colon = text.find(':');
  if (colon == absl::string_view::npos) {
    ADD_FAILURE() << "field without a type: " << text;
    field.name = std::string(text);
    return field;
  }
  field.name = std::string(text.substr(0, colon));
  absl::string_view rest = text.substr(colon + 1);
  const std::size_t open = rest.find('(');
  if (open != absl::string_view::npos) {
    const std::size_t close = rest.rfind(')');
    if (close == absl::string_view::npos || close < open) {
      ADD_FAILURE() << "unbalanced nested fields: " << text;
      return field;
    }
    field.type = std::string(rest.substr(0, open));
    for (const tw::TableFieldSchema& nested :
         MakeSchema(rest.substr(open + 1, close - open - 1)).fields) {
      field.fields.push_back(std::make_shared<tw::TableFieldSchema>(nested));
    }
    rest = rest.substr(close + 1);
    if (!rest.empty() && rest.front() == ':') {
      field.mode = std::string(rest.substr(1));
    }
    return field;
  }
  const std::size_t mode = rest.find(':');
  field.type = std::string(rest.substr(0, mode));
  if (mode != absl::string_view::npos) {
    field.mode = std::string(rest.substr(mode + 1));
  }
  SetSizes(field);
  return field;
}

// "TYPE[n]" or "TYPE[p,s]" in `field.type`: the maximum length of STRING
// and BYTES, else precision and scale.
void SetSizes(tw::TableFieldSchema& field) {
  const std::size_t open = field.type.find('[');
  if (open == std::string::npos) return;
  const std::size_t close = field.type.find(']', open);
  if (close == std::string::npos) {
    ADD_FAILURE() << "unbalanced sizes: " << field.type;
    return;
  }
  const std::vector<std::string> sizes = absl::StrSplit(
      field.type.substr(open + 1, close - open - 1), ',');
  field.type.erase(open);
  std::int64_t first = 0;
  std::int64_t second = 0;
  if (sizes.empty() || !absl::SimpleAtoi(sizes[0], &first) ||
      (sizes.size() > 1 && !absl::SimpleAtoi(sizes[1], &second))) {
    ADD_FAILURE() << "bad sizes in " << field.name;
    return;
  }
  if (field.type == "STRING" || field.type == "BYTES") {
    field.max_length = first;
  } else {
    field.precision = first;
    field.scale = second;
  }
}

// A field text with an optional "=default" after its mode.
tw::TableFieldSchema MakeFieldWithDefault(absl::string_view text) {
  const std::size_t close = text.rfind(')');
  const std::size_t equals =
      text.find('=', close == absl::string_view::npos ? 0 : close);
  if (equals == absl::string_view::npos) return MakeField(text);
  tw::TableFieldSchema field = MakeField(text.substr(0, equals));
  field.default_value_expression = std::string(text.substr(equals + 1));
  return field;
}

json ScalarJson(absl::string_view text) {
  if (text == kNullCell) return nullptr;
  return std::string(text);
}

bool IsRecord(const tw::TableFieldSchema& field) {
  return field.type == "RECORD" || field.type == "STRUCT";
}

// {"f": [{"v": ...}, ...]} of one record whose values are `text`.
json RecordJson(const tw::TableFieldSchema& field, absl::string_view text) {
  if (text == kNullCell) return nullptr;
  json cells = json::array();
  std::vector<absl::string_view> values = absl::StrSplit(text, ';');
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool nested_record =
        i < field.fields.size() && field.fields[i] && IsRecord(*field.fields[i]);
    cells.push_back({{"v", nested_record ? RecordJson(*field.fields[i], values[i])
                                         : ScalarJson(values[i])}});
  }
  return json{{"f", cells}};
}

json ValueJson(const tw::TableFieldSchema& field, absl::string_view text) {
  if (text == kNullCell) return nullptr;
  if (field.mode == "REPEATED") {
    json elements = json::array();
    if (text.empty()) return elements;
    for (absl::string_view element : absl::StrSplit(text, '|')) {
      elements.push_back(
          {{"v", IsRecord(field) ? RecordJson(field, element)
                                 : ScalarJson(element)}});
    }
    return elements;
  }
  if (IsRecord(field)) return RecordJson(field, text);
  return ScalarJson(text);
}

}  // namespace

tw::TableSchema MakeSchema(absl::string_view text) {
  tw::TableSchema schema;
  if (text.empty()) return schema;
  for (absl::string_view part : SplitTopLevel(text, ',')) {
    schema.fields.push_back(MakeFieldWithDefault(part));
  }
  return schema;
}

std::string CellJson(const tw::TableFieldSchema& field,
                     absl::string_view text) {
  return ValueJson(field, text).dump();
}

tw::RowTable MakeRows(const tw::TableSchema& schema, const RowTexts& rows) {
  std::vector<tw::RowData> result;
  for (const auto& row : rows) {
    json cells = json::array();
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k < schema.fields.size()) {
        cells.push_back({{"v", ValueJson(schema.fields[k], row[k])}});
      } else {
        cells.push_back({{"v", ScalarJson(row[k])}});
      }
    }
    result.push_back(json{{"f", cells}}.get<tw::RowData>());
  }
  return tw::ToRowTable(result);
}

}  // namespace odbc_tw_driver_testing
}  // namespace cloud
}  // namespace korvel
