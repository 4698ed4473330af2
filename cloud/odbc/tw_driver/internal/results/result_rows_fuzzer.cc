// Query rows from arbitrary cell texts: any schema and cells give a record
// or a result whose rows each hold one cell per column, and a repeated
// column's cell is a JSON array text.
//
// The first line picks the columns, two bytes each (type, mode); the other
// lines are the cells, row after row. Odd-numbered cells of repeated and
// record columns are wrapped as the service's array of cell objects, so
// that the array reader sees well-formed and malformed input alike.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/str_split.h"
#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"

namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::korvel::cloud::odbc_tw_driver_internal::ProcessResultSetRows;

constexpr const char* kTypes[] = {
    "INT64",  "FLOAT64", "STRING", "BOOL",   "DATE",     "TIME",
    "DATETIME", "TIMESTAMP", "NUMERIC", "BYTES", "INTERVAL", "JSON",
    "RECORD", "RANGE",   "GEOGRAPHY", "ARRAY", "NULL",
};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

tw::TableFieldSchema Field(std::uint8_t type, std::uint8_t mode) {
  tw::TableFieldSchema field;
  field.name = "c";
  field.type = kTypes[type % kTypeCount];
  field.mode = (mode & 1) ? "REPEATED" : (mode & 2) ? "REQUIRED" : "NULLABLE";
  if (field.type == "RECORD" && (mode & 4)) {
    for (const char* nested : {"INT64", "TIMESTAMP"}) {
      auto inner = std::make_shared<tw::TableFieldSchema>();
      inner->name = nested;
      inner->type = nested;
      field.fields.push_back(inner);
    }
  }
  return field;
}

// The service's array of cell objects with `text`'s pieces ("|" separated)
// as string elements; "~" stands for a null element.
std::string Wrapped(absl::string_view text) {
  nlohmann::json array = nlohmann::json::array();
  for (absl::string_view piece : absl::StrSplit(text, '|')) {
    nlohmann::json value = piece == "~" ? nlohmann::json(nullptr)
                                        : nlohmann::json(std::string(piece));
    array.push_back({{"v", value}});
  }
  return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const absl::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<absl::string_view> lines = absl::StrSplit(input, '\n');
  std::vector<tw::TableFieldSchema> fields;
  const absl::string_view header = lines[0];
  for (std::size_t i = 0; i + 1 < header.size() && fields.size() < 8; i += 2) {
    fields.push_back(Field(static_cast<std::uint8_t>(header[i]),
                           static_cast<std::uint8_t>(header[i + 1])));
  }
  if (fields.empty()) return 0;
  std::vector<tw::RowData> rows;
  for (std::size_t i = 1; i < lines.size();) {
    tw::RowData row;
    for (std::size_t k = 0; k < fields.size() && i < lines.size(); ++k, ++i) {
      tw::ColumnData cell;
      cell.is_null = lines[i] == "~";
      const bool wrap = fields[k].mode == "REPEATED" && (i % 2 == 1);
      cell.value = wrap ? Wrapped(lines[i]) : std::string(lines[i]);
      row.columns.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
  }
  auto result = ProcessResultSetRows(fields, tw::ToRowTable(rows));
  if (!result.ok()) return 0;
  if (result->schema.size() != fields.size()) __builtin_trap();
  for (const auto& row : result->rows) {
    if (row.size() != fields.size()) __builtin_trap();
    for (std::size_t k = 0; k < row.size(); ++k) {
      const auto& cell = row[k];
      if (cell.is_null || cell.size() == 0 || !result->schema[k].is_repeated) {
        continue;
      }
      if (!nlohmann::json::accept(cell.text())) __builtin_trap();
    }
  }
  return 0;
}
