#include "cloud/odbc/tw_driver/internal/conversion/numeric_shape.h"

#include <cmath>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/short_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

constexpr char kName[] = "ConvertToShapedNumeric";

// The exact decimal text of the value, or the converter's refusal. Text
// types are their own text; a double is its shortest round-trip text (what
// the application sees as text, 0.1 and not 0.1000000000000000055...);
// every other type goes through its own numeric structure, which holds it
// exactly.
odbc_internal::StatusRecordOr<std::string> DecimalText(
    DSType type, ResultConverter convert, const DSCell& cell) {
  switch (type) {
    case DSType::kNumeric:
    case DSType::kBigNumeric:
    case DSType::kString: {
      const absl::string_view text = cell.text();
      return std::string(text.substr(0, text.find('\0')));
    }
    case DSType::kFloat64: {
      const std::optional<double> value = ReadCellObject<double>(cell);
      if (!value) return MalformedCell(kName);
      if (!std::isfinite(*value)) {
        TW_LOG(ERROR) << kName << ":: Numeric value out of range";
        return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
      }
      ShortText text;
      text.AppendNumber(*value);
      return std::string(text.view());
    }
    default:
      break;
  }
  SQL_NUMERIC_STRUCT natural{};
  SQLLEN length = 0;
  ApplicationBuffer scratch;
  scratch.c_type = SQL_C_NUMERIC;
  scratch.target = &natural;
  scratch.buffer_length = sizeof(natural);
  scratch.length_indicator = &length;
  StatusRecord converted = convert(cell, scratch);
  if (odbc_internal::GetSqlReturnCode(converted) == SQL_ERROR) {
    return converted;
  }
  return ConvertNumericStructToString(natural);
}

}  // namespace

StatusRecord ConvertToShapedNumeric(DSType type, ResultConverter convert,
                                    const DSCell& cell,
                                    const ApplicationBuffer& buffer) {
  if (!IsAcceptedCType(type, SQL_C_NUMERIC)) return convert(cell, buffer);
  auto text = DecimalText(type, convert, cell);
  if (!text.ok()) return text.record_or_success();
  SQL_NUMERIC_STRUCT numeric{};
  StatusRecord record = ScaleDecimalText(*text, buffer.numeric_shape->precision,
                                         buffer.numeric_shape->scale, numeric);
  if (odbc_internal::GetSqlReturnCode(record) == SQL_ERROR) return record;
  WriteObject(numeric, buffer);
  return record;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
