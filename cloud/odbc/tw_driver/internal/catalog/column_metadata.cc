/*
 * Turns one field of a table schema into the 18 cells of an SQLColumns row. CreateResultSetDSRow
 * first asks a getter for each derived value and stops at the first failure, then fills the cells
 * by position. The size getters prefer what the field itself declares and otherwise fall back,
 * through FixedFor, to the per-type table in GetFixedColumnMetadata. Row and schema both take
 * their layout from ColumnsColumnList, so the cell positions have to follow that list.
 */
#include "cloud/odbc/tw_driver/internal/catalog/column_metadata.h"

#include <limits>
#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/service_types.h"
#include "cloud/odbc/tw_driver/internal/results/type_info_rows.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// A positive field value in a narrower integer: values beyond its range
// give its largest value rather than their low bits.
template <typename Narrow>
Narrow Saturate(std::int64_t value) {
  // Only the upper end is checked, so a value must not lie below the narrow type's range. For
  // int16, 70000 gives 32767, where plain narrowing would give 4464.
  constexpr std::int64_t kMax = std::numeric_limits<Narrow>::max();
  return static_cast<Narrow>(value > kMax ? kMax : value);
}

// Keeps an absent value absent, so that a size the type does not have ends as a NULL cell and not
// as 0.
template <typename Narrow>
std::optional<Narrow> Narrowed(const std::optional<std::int64_t>& value) {
  if (!value) return std::nullopt;
  return Saturate<Narrow>(*value);
}

// A repeated field carries its element type in `type`; its sizes and type name are those of
// "ARRAY" instead. The result may view the field's own string, so the field must outlive it.
absl::string_view TypeOf(const Field& field, bool repeated) {
  return repeated ? absl::string_view("ARRAY") : absl::string_view(field.type);
}

// The fixed metadata of the field's type, its failure logged under the
// getter's name.
StatusRecordOr<FixedColumnMetadata> FixedFor(const char* getter,
                                             const Field& field,
                                             std::int64_t string_length,
                                             bool repeated) {
  auto fixed = GetFixedColumnMetadata(TypeOf(field, repeated), string_length);
  if (!fixed.ok()) {
    TW_LOG(ERROR) << getter << "::GetFixedColumnMetadata:: "
                  << fixed.record_or_success().message;
  }
  return fixed;
}

StatusRecord InvalidOrdinalPosition() {
  return StatusRecord("HY000", "Invalid ordinal position");
}

}  // namespace

// The braces below fill the struct by position: column size, decimal digits, buffer length, octet
// length, radix. Reordering the members of FixedColumnMetadata would silently shift every entry,
// because all of them have the same type. NUMERIC, for example, reads as size 38, 9 digits, buffer
// 40, no octet length and radix 10.
StatusRecordOr<FixedColumnMetadata> GetFixedColumnMetadata(
    absl::string_view type, std::int64_t string_length) {
  auto kind = ConvertDSType(type);
  if (!kind.ok()) {
    TW_LOG(ERROR) << "GetFixedColumnMetadata::ConvertDSType:: "
                  << kind.record_or_success().message;
    return kind.record_or_success();
  }
  const std::int64_t l = string_length;
  FixedColumnMetadata m;
  switch (*kind) {
    // Arrays are sized like text: the caller's string length serves as column size, buffer length
    // and octet length alike.
    case DSType::kArray:
      m = {l, std::nullopt, l, l, std::nullopt};
      break;
    // For both decimal types the buffer is the precision plus 2 (77 to 79, 38 to 40), the same
    // rule GetBufferLen applies to a precision declared on the field.
    case DSType::kBigNumeric:
      m = {77, 38, 79, std::nullopt, 10};
      break;
    case DSType::kNumeric:
      m = {38, 9, 40, std::nullopt, 10};
      break;
    case DSType::kInt64:
      m = {19, 0, 20, std::nullopt, 10};
      break;
    case DSType::kFloat64:
      m = {53, 9, 8, std::nullopt, 2};
      break;
    case DSType::kDate:
      m = {10, std::nullopt, 6, std::nullopt, std::nullopt};
      break;
    case DSType::kTime:
      m = {15, 6, 6, std::nullopt, std::nullopt};
      break;
    case DSType::kDatetime:
    case DSType::kTimestamp:
      m = {26, 6, 16, std::nullopt, std::nullopt};
      break;
    case DSType::kBool:
      m = {1, std::nullopt, 1, std::nullopt, std::nullopt};
      break;
    // Ranges have an octet length like text, but a fixed one that ignores `string_length`. Their
    // decimal digits are 0, not absent, so the cell shows 0 and not NULL.
    case DSType::kRange:
      m = {256, 0, 256, 256, std::nullopt};
      break;
    case DSType::kBytes:
    case DSType::kInterval:
    case DSType::kGeography:
    case DSType::kString:
    case DSType::kStruct:
    case DSType::kJson:
      m = {l, std::nullopt, l, l, std::nullopt};
      break;
    // The NULL type is a known name and so passes ConvertDSType, but it has no sizes. A kind added
    // later without its own case also ends here as an error.
    case DSType::kNull:
    default:
      return StatusRecord("HY000",
                          absl::StrCat("Unsupported TW Data Type: ", type));
  }
  return m;
}

// Arrays are recognised from the name "ARRAY" itself, so a caller with a repeated field has to
// pass that name, as TypeOf does, and not the element type. Failures are not logged here;
// CreateResultSetDSRow logs them.
StatusRecordOr<std::string> GetTypeDescription(absl::string_view type) {
  auto kind = ConvertDSType(type);
  if (!kind.ok()) return kind.record_or_success();
  const bool repeated = *kind == DSType::kArray;
  auto sql_type = GetSQLDataType(type, repeated);
  if (!sql_type.ok()) return sql_type.record_or_success();
  return std::string(FindColumnTypeInfo(*sql_type, type, repeated).type_name);
}

StatusRecordOr<std::optional<std::int32_t>> GetColSize(
    const Field& field, std::int64_t string_length, bool repeated) {
  // Precision is asked before length here, while GetBufferLen asks in the opposite order; the two
  // differ only for a field that declares both. NUMERIC[10,2] gives 10 and STRING[50] gives 50.
  // Zero counts as not declared.
  if (field.precision > 0) {
    return std::optional<std::int32_t>(Saturate<std::int32_t>(field.precision));
  }
  if (field.max_length > 0) {
    return std::optional<std::int32_t>(
        Saturate<std::int32_t>(field.max_length));
  }
  auto fixed = FixedFor("GetColSize", field, string_length, repeated);
  if (!fixed.ok()) return fixed.record_or_success();
  return Narrowed<std::int32_t>(fixed->column_size);
}

StatusRecordOr<std::optional<std::int32_t>> GetBufferLen(
    const Field& field, std::int64_t string_length, bool repeated) {
  // A declared length is the buffer length as it stands, whereas a precision needs 2 more:
  // STRING[50] gives 50, NUMERIC[10,2] gives 12.
  if (field.max_length > 0) {
    return std::optional<std::int32_t>(
        Saturate<std::int32_t>(field.max_length));
  }
  if (field.precision > 0) {
    // precision + 2 without overflow: a precision at the top saturates.
    const std::int64_t widened =
        field.precision > std::numeric_limits<std::int64_t>::max() - 2
            ? std::numeric_limits<std::int64_t>::max()
            : field.precision + 2;
    return std::optional<std::int32_t>(Saturate<std::int32_t>(widened));
  }
  auto fixed = FixedFor("GetBufferLen", field, string_length, repeated);
  if (!fixed.ok()) return fixed.record_or_success();
  return Narrowed<std::int32_t>(fixed->buffer_length);
}

StatusRecordOr<std::optional<std::int32_t>> GetCharOctetLen(
    const Field& field, std::int64_t string_length, bool repeated) {
  // Precision plays no part: NUMERIC[10] falls through to its type, which has no octet length, and
  // the cell is NULL.
  if (field.max_length > 0) {
    return std::optional<std::int32_t>(
        Saturate<std::int32_t>(field.max_length));
  }
  auto fixed = FixedFor("GetCharOctetLen", field, string_length, repeated);
  if (!fixed.ok()) return fixed.record_or_success();
  return Narrowed<std::int32_t>(fixed->char_octet_length);
}

StatusRecordOr<std::optional<std::int16_t>> GetDecimalDigits(
    const Field& field, std::int64_t string_length, bool repeated) {
  // A scale of 0 is treated as not declared, so NUMERIC[10] reports the 9 digits of its type,
  // while NUMERIC[10,2] reports 2.
  if (field.scale > 0) {
    return std::optional<std::int16_t>(Saturate<std::int16_t>(field.scale));
  }
  auto fixed = FixedFor("GetDecimalDigits", field, string_length, repeated);
  if (!fixed.ok()) return fixed.record_or_success();
  return Narrowed<std::int16_t>(fixed->decimal_digits);
}

StatusRecordOr<std::optional<std::int16_t>> GetRadix(
    const Field& field, std::int64_t string_length, bool repeated) {
  // The radix belongs to the type: a NUMERIC's precision counts decimal
  // digits whatever its scale, and non-numeric types have none.
  auto fixed = FixedFor("GetRadix", field, string_length, repeated);
  if (!fixed.ok()) return fixed.record_or_success();
  return Narrowed<std::int16_t>(fixed->num_prec_radix);
}

// A value is returned on every path, which is why CreateResultSetDSRow may dereference the result
// without a test.
std::optional<std::int16_t> GetSQLVerboseDataType(SQLSMALLINT concise_type) {
  if (concise_type == SQL_TYPE_DATE || concise_type == SQL_TYPE_TIME ||
      concise_type == SQL_TYPE_TIMESTAMP) {
    return static_cast<std::int16_t>(SQL_DATETIME);
  }
  return static_cast<std::int16_t>(concise_type);
}

StatusRecordOr<std::optional<std::int16_t>> GetSQLDateTimeSub(
    SQLSMALLINT sql_data_type, SQLSMALLINT concise_type) {
  // Types outside date and time have no subcode; that is a NULL cell and no error.
  if (sql_data_type != SQL_DATETIME) return std::optional<std::int16_t>();
  switch (concise_type) {
    case SQL_TYPE_DATE:
      return std::optional<std::int16_t>(SQL_CODE_DATE);
    case SQL_TYPE_TIME:
      return std::optional<std::int16_t>(SQL_CODE_TIME);
    case SQL_TYPE_TIMESTAMP:
      return std::optional<std::int16_t>(SQL_CODE_TIMESTAMP);
    // With a pair built by GetSQLVerboseDataType this is reached only if the concise type is
    // itself SQL_DATETIME. Otherwise it means that the caller passed two types that do not belong
    // together.
    default:
      return StatusRecord(
          "HY000",
          "Invalid data_type for SQL_DATETIME. Expecting one of "
          "{SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP}: ");
  }
}

StatusRecordOr<std::vector<ColumnSchema>> CreateResultSetRowSchema() {
  return ColumnSchemaFromList(ColumnsColumnList());
}

// All derived values are computed before the row is built, so a failure never yields a partly
// filled row. The service type is converted first, so an unknown type is reported even when the
// position is out of range too.
StatusRecordOr<DSRow> CreateResultSetDSRow(std::int64_t string_length,
                                           const std::string& project,
                                           const std::string& dataset,
                                           const std::string& table,
                                           const Field& field,
                                           std::uint16_t position) {
  // Logs which step failed and passes the record on unchanged, so the caller sees the message of
  // the getter itself.
  const auto fail = [](const char* step, const StatusRecord& record) {
    TW_LOG(ERROR) << "CreateResultSetDSRow::" << step << ":: "
                  << record.message;
    return record;
  };
  const bool repeated = field.mode == "REPEATED";
  auto data_type = GetSQLDataType(field.type, repeated);
  if (!data_type.ok()) {
    return fail("GetSQLDataType", data_type.record_or_success());
  }
  auto type_name = GetTypeDescription(TypeOf(field, repeated));
  if (!type_name.ok()) {
    return fail("GetTypeDescription", type_name.record_or_success());
  }
  auto column_size = GetColSize(field, string_length, repeated);
  if (!column_size.ok()) {
    return fail("GetColSize", column_size.record_or_success());
  }
  auto buffer_length = GetBufferLen(field, string_length, repeated);
  if (!buffer_length.ok()) {
    return fail("GetBufferLen", buffer_length.record_or_success());
  }
  auto decimal_digits = GetDecimalDigits(field, string_length, repeated);
  if (!decimal_digits.ok()) {
    return fail("GetDecimalDigits", decimal_digits.record_or_success());
  }
  auto radix = GetRadix(field, string_length, repeated);
  if (!radix.ok()) return fail("GetRadix", radix.record_or_success());
  const std::optional<std::int16_t> sql_data_type =
      GetSQLVerboseDataType(*data_type);
  // Both types come from the same `data_type`: a DATE has concise type 91, verbose type 9 and
  // subcode 1.
  auto datetime_sub = GetSQLDateTimeSub(*sql_data_type, *data_type);
  if (!datetime_sub.ok()) {
    return fail("GetSQLDateTimeSub", datetime_sub.record_or_success());
  }
  auto octet_length = GetCharOctetLen(field, string_length, repeated);
  if (!octet_length.ok()) {
    return fail("GetCharOctetLen", octet_length.record_or_success());
  }
  // The argument is unsigned and could hold up to 65535, but 32767 is the largest value a signed
  // 16-bit ordinal can carry.
  if (position > 32767) return InvalidOrdinalPosition();

  // Any mode other than REQUIRED and REPEATED counts as nullable, including one that is not set.
  // NULLABLE and IS_NULLABLE below both read this flag and so cannot disagree.
  const bool nullable = field.mode != "REQUIRED" && !repeated;
  const auto integer = [](const auto& value) {
    return value ? IntegerCell(static_cast<std::int64_t>(*value)) : NullCell();
  };
  // Every cell starts as NULL, and the list decides how many there are. The indexes below are
  // fixed, so the list must keep at least 18 columns in this order.
  DSRow row(ColumnsColumnList().size(), NullCell());
  row[0] = TextOrNullCell(project);
  row[1] = TextOrNullCell(dataset);
  row[2] = TextOrNullCell(table);
  row[3] = TextOrNullCell(field.name);
  row[4] = IntegerCell(*data_type);
  row[5] = TextOrNullCell(*type_name);
  row[6] = integer(*column_size);
  row[7] = integer(*buffer_length);
  row[8] = integer(*decimal_digits);
  row[9] = integer(*radix);
  row[10] = IntegerCell(nullable ? SQL_NULLABLE : SQL_NO_NULLS);
  // REMARKS carries the type name exactly as the schema spells it, while TYPE_NAME holds the
  // driver's name: an INTEGER field shows INT64 there and INTEGER here. For a repeated field this
  // is the element type.
  row[11] = TextOrNullCell(field.type);
  row[12] = TextOrNullCell(field.default_value_expression);
  row[13] = integer(sql_data_type);
  row[14] = integer(*datetime_sub);
  row[15] = integer(*octet_length);
  row[16] = IntegerCell(position);
  row[17] = TextCell(nullable ? "YES" : "NO");
  return row;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
