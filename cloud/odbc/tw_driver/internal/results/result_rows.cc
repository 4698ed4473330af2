/*
 * Turns a page of text cells into a table of typed cells, and builds service fields back from
 * column schemas. ProcessResultSetRows first settles the type of every column, then adds a row at
 * a time and hands each cell that is neither NULL nor empty to AddTypedTextCell, which parses it
 * and appends it to the row added last. The first failure gives up the whole page: rows converted
 * so far go away with the local result.
 */
#include "cloud/odbc/tw_driver/internal/platform/process_exit.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/epoch_time.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/repeated_cells.h"
#include "cloud/odbc/tw_driver/internal/results/service_types.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using tarnwell_v2_minimal_internal::TableFieldSchema;

StatusRecord Hy000(std::string message) {
  return StatusRecord(odbc_internal::SqlStateHY000(), std::move(message));
}

// After the leading blanks and one optional sign, the rest of `text`;
// `negative` tells the sign. Nothing is left when no digit or number
// follows the sign.
absl::string_view SplitSign(absl::string_view text, bool* negative) {
  text = SkipBlanks(text);
  *negative = false;
  // The sign is taken off here because std::from_chars does not accept a leading plus.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    *negative = text.front() == '-';
    text.remove_prefix(1);
    // A second sign is no number.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      // Without this, "--5" would be read as 5 by the floating-point from_chars, which takes a
      // minus itself.
      return absl::string_view();
    }
  }
  return text;
}

// The integer at the start of `text`; what follows the digits is ignored.
bool LeadingInt64(absl::string_view text, std::int64_t* value) {
  bool negative = false;
  absl::string_view rest = SplitSign(text, &negative);
  if (rest.empty() || !IsDecimalDigit(rest.front())) return false;
  // The digits are read unsigned because the magnitude of the lowest value, 9223372036854775808,
  // does not fit a signed 64-bit integer. "12abc" gives 12 and "1.9" gives 1.
  std::uint64_t magnitude = 0;
  auto result =
      std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
  // Digits too many even for 64 unsigned bits end here.
  if (result.ec != std::errc()) return false;
  constexpr std::uint64_t kMaxMagnitude = 9223372036854775807ULL;
  if (negative) {
    // A magnitude of 2^63 is valid only with a minus. It is mapped to INT64_MIN directly, as its
    // positive counterpart does not exist to be negated.
    if (magnitude > kMaxMagnitude + 1) return false;
    *value = magnitude == kMaxMagnitude + 1
                 ? INT64_MIN
                 : -static_cast<std::int64_t>(magnitude);
  } else {
    if (magnitude > kMaxMagnitude) return false;
    *value = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

// The decimal number at the start of `text` ("inf" and "nan" included);
// what follows it is ignored.
bool LeadingDouble(absl::string_view text, double* value) {
  bool negative = false;
  absl::string_view rest = SplitSign(text, &negative);
  if (rest.empty()) return false;
  double parsed = 0;
  auto result = std::from_chars(rest.data(), rest.data() + rest.size(), parsed,
                                std::chars_format::general);
  // A number outside the range of a double, such as 1e999, is an error here and does not become
  // infinity.
  if (result.ec != std::errc()) return false;
  *value = negative ? -parsed : parsed;
  return true;
}

// Appends `value`'s object representation as the next cell.
template <typename T>
void AddObjectCell(DSRowTable::Table& table, const T& value) {
  // T must be trivially copyable. A reader gets the value back by copying the same sizeof(T) bytes
  // into a T, so the type written here and the type read must agree. An INT64 takes eight bytes
  // however short its text was.
  std::memcpy(table.AddCellOfSize(sizeof(T)), &value, sizeof(T));
}

// The one zero byte a NULL cell carries.
constexpr absl::string_view kNullCellBytes("\0", 1);

}  // namespace

// Needs a row already added to `table`, since cells go to the last one. Each branch finishes
// parsing before it touches the table, so a failure adds no cell and a success adds exactly one.
StatusRecord AddTypedTextCell(absl::string_view text, const ColumnSchema& column,
                              const TableFieldSchema& field,
                              DSRowTable::Table& table) {
  // For a repeated column `ds_type` names the type of the elements, so the array case is chosen by
  // the flag and `ds_type` is passed on to convert them.
  const DSType type = column.is_repeated ? DSType::kArray : column.ds_type;
  switch (type) {
    case DSType::kArray: {
      DSValue cell;
      StatusRecord record =
          RepeatedCellToDSValue(text, column.ds_type, cell, field.fields);
      if (!record.IsEmpty()) return record;
      AddDSCell(table, cell);
      return StatusRecord();
    }
    case DSType::kInt64: {
      std::int64_t value = 0;
      if (!LeadingInt64(text, &value)) {
        return Hy000("data cannot be parsed as long long");
      }
      AddObjectCell(table, value);
      return StatusRecord();
    }
    case DSType::kFloat64: {
      double value = 0;
      if (!LeadingDouble(text, &value)) {
        return Hy000("data cannot be parsed as double");
      }
      AddObjectCell(table, value);
      return StatusRecord();
    }
    case DSType::kDate: {
      auto date = ConvertStringToDateStruct(text);
      if (!date.ok()) return date.record_or_success();
      AddObjectCell(table, *date);
      return StatusRecord();
    }
    case DSType::kTime: {
      auto time = ConvertStringToTimeOfDay(text);
      if (!time.ok()) return time.record_or_success();
      AddObjectCell(table, *time);
      return StatusRecord();
    }
    case DSType::kDatetime: {
      // A DATETIME comes as date and time text, whereas the TIMESTAMP below comes as a count of
      // seconds since the epoch. Both end up as the same struct.
      auto stamp = ConvertStringToTimestampStruct(text);
      if (!stamp.ok()) return stamp.record_or_success();
      AddObjectCell(table, *stamp);
      return StatusRecord();
    }
    case DSType::kTimestamp: {
      SQL_TIMESTAMP_STRUCT stamp{};
      StatusRecord record =
          ConvertUnixTimestampToTimestampStruct(text, stamp);
      if (!record.IsEmpty()) return record;
      AddObjectCell(table, stamp);
      return StatusRecord();
    }
    case DSType::kBool: {
      // "1" must match exactly, the two words in any letter case, so "YES" is true. Any other text
      // counts as false and is no error.
      const bool truth = text == "1" || absl::EqualsIgnoreCase(text, "true") ||
                         absl::EqualsIgnoreCase(text, "yes");
      table.AddCell(truth ? "true" : "false");
      return StatusRecord();
    }
    case DSType::kNull:
      return Hy000("Invalid or unsupported col TW data type");
    default:
      // The types left over keep their text as it is; a type value outside 0 to 16 is refused
      // before a cell is added.
      if (static_cast<std::int32_t>(type) > 16 ||
          static_cast<std::int32_t>(type) < 0) {
        return Hy000("Invalid or unsupported col TW data type");
      }
      table.AddCell(text);
      return StatusRecord();
  }
}

// The bytes are copied, so `target` does not depend on `text` afterwards. An empty text gives a
// cell of no bytes that is not NULL.
void StringToDSValue(absl::string_view text, DSValue& target) {
  target.bytes.assign(text.begin(), text.end());
  target.is_null = false;
}

odbc_internal::StatusRecordOr<ResultSet> ProcessResultSetRows(
    const std::vector<TableFieldSchema>& fields,
    const tarnwell_v2_minimal_internal::RowTable& rows,
    std::size_t max_table_bytes) {
  // A caller can lower the limit but not raise it past what a row table holds. The parentheses
  // around std::min keep a `min` macro, as the Windows headers define one, from expanding.
  max_table_bytes = (std::min)(max_table_bytes, DSRowTable::Table::kMaxBytes);
  ResultSet result;
  result.schema.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto type = ConvertDSType(fields[i].type);
    if (!type.ok()) {
      StatusRecord record = type.record_or_success();
      TW_LOG(ERROR) << "ProcessResultSetRows::ConvertDSType:: "
                    << record.message;
      return record;
    }
    // The column's index is its position in `fields`, which BuildTableSchemaFromRowSchema later
    // uses to find its name.
    result.schema.push_back(ColumnSchema{static_cast<std::int32_t>(i), *type,
                                         fields[i].mode == "REPEATED"});
  }
  DSRowTable::Table& table = result.rows.table();
  // The row and cell counts carry over exactly, one typed cell for each text cell. The byte count
  // is only an estimate, since typed forms differ in length from their texts.
  table.Reserve(rows.size(), rows.cell_count(), rows.byte_count());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t width = rows.width(r);
    // This must come before the cells are read: `result.schema[k]` and `fields[k]` below are
    // indexed without a bounds check of their own.
    if (width != fields.size()) {
      return Hy000(absl::StrCat("Result row ", r, " has ", width,
                                " cells for ", fields.size(), " columns"));
    }
    table.AddRow();
    for (std::size_t k = 0; k < width; ++k) {
      const auto cell = rows.cell(r, k);
      if (cell.is_null) {
        table.AddCell(kNullCellBytes, true);
      } else if (cell.bytes.empty()) {
        // An empty text is not parsed, whatever the column's type. An INT64 column can therefore
        // hold a cell of no bytes, and a reader must look at the size before copying eight bytes
        // out.
        table.AddCell(absl::string_view());
      } else {
        StatusRecord record =
            AddTypedTextCell(cell.bytes, result.schema[k], fields[k], table);
        if (!record.IsEmpty()) return record;
      }
    }
    // Typed forms may be longer than their texts (an 8-byte integer of
    // one digit): a page whose cells outgrow a row table is refused.
    if (table.byte_count() > max_table_bytes) {
      // The test runs after each row, so the table may pass the limit by part of one row before it
      // is noticed. A page that reaches the limit exactly is kept.
      return Hy000("Result page too large");
    }
  }
  // The first answer read made the parsers' and tables' first uses.
  RegisterExitHookAgainAfter(ExitHookMoment::kFirstAnswer);
  return result;
}

odbc_internal::StatusRecordOr<std::vector<TableFieldSchema>>
BuildTableSchemaFromRowSchema(const std::vector<ColumnSchema>& row_schema,
                              const ColumnList& names) {
  if (row_schema.empty()) {
    TW_LOG(ERROR) << "BuildTableSchemaFromRowSchema:: Row schema is empty.";
    return Hy000("row schema should not be less than 0");
  }
  std::unordered_map<std::int32_t, const std::string*> by_position;
  // Turns the list round, from name to position into position to name. The map points at the
  // strings held by `names` and copies none. If two names share a position, the one visited last
  // is used.
  for (const auto& entry : names) {
    by_position[entry.second.col_index] = &entry.first;
  }
  std::vector<TableFieldSchema> fields;
  fields.reserve(row_schema.size());
  // The fields come out in the order of `row_schema`, not in that of `names`.
  for (const ColumnSchema& column : row_schema) {
    auto found = by_position.find(column.col_index);
    if (found == by_position.end()) {
      TW_LOG(ERROR) << "BuildTableSchemaFromRowSchema:: No matching "
                       "col_index found: "
                    << column.col_index;
      return Hy000(
          absl::StrCat("No matching col_index found: ", column.col_index));
    }
    auto type_name = GetDataTypeInStr(column.ds_type);
    if (!type_name.ok()) {
      StatusRecord record = type_name.record_or_success();
      TW_LOG(ERROR) << "BuildTableSchemaFromRowSchema::GetDataTypeInStr:: "
                    << record.message;
      return record;
    }
    TableFieldSchema field;
    field.name = *found->second;
    field.type = *type_name;
    // Only the repeated flag is known here, so any other mode the column once had comes back as
    // NULLABLE. Nested fields are not filled in either, so a STRUCT column gets none.
    field.mode = column.is_repeated ? "REPEATED" : "NULLABLE";
    fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
