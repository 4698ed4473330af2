/*
 * Turns the JSON array of a repeated column into a compact JSON array text. Each element is
 * unwrapped from its cell object and converted by type; records recurse from ValueToJson through
 * RecordToJson and FieldToJson back to ValueToJson. Converters hand back a status record that is
 * empty on success, and the first one that is not ends the whole conversion. The caller's target
 * is written only on success.
 */
#include "cloud/odbc/tw_driver/internal/results/repeated_cells.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "cloud/odbc/tw_driver/internal/conversion/epoch_time.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/results/service_types.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::nlohmann::json;
using odbc_internal::StatusRecord;

StatusRecord Malformed(absl::string_view why) {
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      absl::StrCat("Invalid repeated cell: ", why));
}

// The "v" of a cell object, or null when `cell` is not one.
const json* CellValue(const json& cell) {
  // The pointer returned leads into `cell`, so it lasts only as long as that JSON value does.
  if (!cell.is_object()) return nullptr;
  auto it = cell.find("v");
  return it == cell.end() ? nullptr : &*it;
}

StatusRecord Int64Text(const json& value, json& out) {
  if (value.is_string()) {
    out = value;
  } else if (value.is_number_integer()) {
    // is_number_integer() is true of unsigned numbers as well, so a second test picks the matching
    // getter.
    out = value.is_number_unsigned()
              ? FormatUnsigned(value.get<std::uint64_t>())
              : FormatInteger(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    // -2.9 gives -2. The range test below is written negated so that NaN, for which < is false, is
    // refused too: converting such a double to int64 would be undefined behaviour.
    const double truncated = std::trunc(value.get<double>());
    // Beyond +-2^63 (or not finite) no 64-bit integer holds it.
    if (!(std::fabs(truncated) < 9223372036854775808.0)) {
      return Malformed("INT64 element out of range");
    }
    out = FormatInteger(static_cast<std::int64_t>(truncated));
  } else {
    return Malformed("INT64 element is not a number");
  }
  return StatusRecord();
}

StatusRecord TimestampText(const json& value, json& out) {
  std::string text;
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (value.is_number()) {
    // The number's JSON text goes through the same parser as a string would.
    text = value.dump();
  } else {
    return Malformed("TIMESTAMP element is not a number");
  }
  SQL_TIMESTAMP_STRUCT stamp{};
  StatusRecord record = ConvertUnixTimestampToTimestampStruct(text, stamp);
  if (!record.IsEmpty()) return record;
  std::string formatted =
      absl::StrFormat("%04d-%02d-%02d %02d:%02d:%02d", stamp.year, stamp.month,
                      stamp.day, stamp.hour, stamp.minute, stamp.second);
  // The fraction is written as microseconds. Padding to six digits keeps its place value: 500000
  // gives .500000 and 5000 gives .005000.
  if (stamp.fraction != 0) {
    absl::StrAppendFormat(&formatted, ".%06d", stamp.fraction);
  }
  out = std::move(formatted);
  return StatusRecord();
}

// Declared ahead because the functions below call each other in a circle: a record's fields may be
// records again.
StatusRecord ValueToJson(const json& value, DSType type,
                         const NestedFields& nested, json& out);

// A record value ({"f": [cells]}) with no nested schema: its values, kept
// as they came (nested records again as arrays of their values).
StatusRecord UntypedToJson(const json& value, json& out) {
  if (value.is_null() || value.is_string()) {
    out = value;
    return StatusRecord();
  }
  const json* cells = nullptr;
  if (value.is_object()) {
    auto it = value.find("f");
    if (it == value.end() || !it->is_array()) {
      return Malformed("record element without fields");
    }
    cells = &*it;
  } else if (value.is_array()) {
    // An array is read like the list under "f": its items must be cell objects too.
    cells = &value;
  } else {
    // A bare number or boolean becomes a string of its JSON text, so 5 is kept as "5".
    out = value.dump();
    return StatusRecord();
  }
  out = json::array();
  for (const json& cell : *cells) {
    const json* inner = CellValue(cell);
    if (inner == nullptr) return Malformed("element is not a cell object");
    json converted;
    StatusRecord record = UntypedToJson(*inner, converted);
    if (!record.IsEmpty()) return record;
    out.push_back(std::move(converted));
  }
  return StatusRecord();
}

// The value of one nested field, by its type and mode.
StatusRecord FieldToJson(
    const json& value,
    const tarnwell_v2_minimal_internal::TableFieldSchema& field, json& out) {
  auto type = ConvertDSType(field.type);
  if (!type.ok()) return type.record_or_success();
  // A null takes this way in any mode, so a null repeated field comes out as JSON null and not as
  // [].
  if (field.mode != "REPEATED" || value.is_null()) {
    return ValueToJson(value, *type, field.fields, out);
  }
  if (!value.is_array()) return Malformed("repeated field is not an array");
  out = json::array();
  for (const json& cell : value) {
    const json* inner = CellValue(cell);
    if (inner == nullptr) return Malformed("element is not a cell object");
    json converted;
    StatusRecord record = ValueToJson(*inner, *type, field.fields, converted);
    if (!record.IsEmpty()) return record;
    out.push_back(std::move(converted));
  }
  return StatusRecord();
}

StatusRecord RecordToJson(const json& value, const NestedFields& nested,
                          json& out) {
  if (nested.empty()) return UntypedToJson(value, out);
  if (!value.is_object()) return Malformed("record element is not an object");
  auto cells = value.find("f");
  // Cells carry no names and are matched to the fields by position, so the counts must agree: one
  // cell for the two fields x and y fails here.
  if (cells == value.end() || !cells->is_array() ||
      cells->size() != nested.size()) {
    return Malformed("record element does not match its fields");
  }
  out = json::object();
  for (std::size_t i = 0; i < nested.size(); ++i) {
    const json* inner = CellValue((*cells)[i]);
    if (inner == nullptr || nested[i] == nullptr) {
      return Malformed("element is not a cell object");
    }
    json converted;
    StatusRecord record = FieldToJson(*inner, *nested[i], converted);
    if (!record.IsEmpty()) return record;
    // A default nlohmann object sorts its keys, so the text lists the fields by name and not in
    // schema order. Of two fields with the same name only the later value stays.
    out[nested[i]->name] = std::move(converted);
  }
  return StatusRecord();
}

StatusRecord ValueToJson(const json& value, DSType type,
                         const NestedFields& nested, json& out) {
  // Null is taken before the type is looked at, which keeps null elements in place for every type
  // that gets here.
  if (value.is_null()) {
    out = nullptr;
    return StatusRecord();
  }
  switch (type) {
    case DSType::kInt64:
      return Int64Text(value, out);
    case DSType::kTimestamp:
      return TimestampText(value, out);
    case DSType::kStruct:
      return RecordToJson(value, nested, out);
    default:
      // These types arrive as text and stay so: a FLOAT64 element 1.5 comes out quoted, as "1.5".
      if (!value.is_string()) return Malformed("element is not a text");
      out = value;
      return StatusRecord();
  }
}

}  // namespace

StatusRecord RepeatedCellToDSValue(absl::string_view cell_text,
                                   DSType element_type, DSValue& target,
                                   const NestedFields& nested_fields) {
  // For these two element types the cell text is not even parsed, so malformed text succeeds here
  // as well.
  if (element_type == DSType::kArray || element_type == DSType::kNull) {
    target = DSValue();
    return StatusRecord();
  }
  const json parsed =
      tarnwell_v2_minimal_internal::ParseJsonDepthCapped(cell_text);
  // Text that is not JSON shows as a discarded value, not as an exception. Valid JSON of another
  // kind, such as {"v":"1"}, fails the array test.
  if (parsed.is_discarded() || !parsed.is_array()) {
    return Malformed("not a JSON array");
  }
  json out = json::array();
  for (const json& cell : parsed) {
    const json* value = CellValue(cell);
    if (value == nullptr) return Malformed("element is not a cell object");
    json converted;
    StatusRecord record =
        ValueToJson(*value, element_type, nested_fields, converted);
    if (!record.IsEmpty()) return record;
    out.push_back(std::move(converted));
  }
  std::string text;
  try {
    text = out.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception&) {
    return Malformed("text is not valid UTF-8");
  }
  // Assigned last, after every step that can fail.
  target = DSValue::FromText(text);
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
