/*
 * Shared helpers behind the converters: they turn the text of a cell into numbers or truth values,
 * build the error records for failures, and write numeric and interval structures to the
 * application's buffer. Parsing itself is left to ParseWholeDouble and ParsePlainDecimal; the code
 * here maps their outcomes to a value or an SQLSTATE. Integer targets go through ReadIntegerPart
 * first, so that digits a double cannot hold survive, and StoreIntegerFromText falls back to
 * TextAsDouble for other spellings.
 */
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"

#include <cmath>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::StatusRecord;

StatusRecord UnsupportedCType(absl::string_view converter, SQLSMALLINT c_type,
                              bool warning, const char* message) {
  // C type codes may be negative, and the log shows them as unsigned 16-bit numbers:
  // SQL_C_SBIGINT, -25, appears as 65511.
  const auto type = static_cast<SQLUSMALLINT>(c_type);
  if (warning) {
    TW_LOG(WARNING) << converter << "::Conversion is unsupported for C-type: "
                    << type;
  } else {
    TW_LOG(ERROR) << converter << "::Conversion is unsupported for C-type: "
                  << type;
  }
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      message != nullptr ? message : kConversionUnsupported);
}

StatusRecord ConverterError(absl::string_view converter,
                            const std::string& sql_state,
                            const char* message) {
  TW_LOG(ERROR) << converter << ":: " << message;
  return StatusRecord(sql_state, message);
}

bool BooleanTextTruth(absl::string_view text) {
  // The match is exact and case-sensitive, so "FALSE" counts as true.
  if (text == "false") return false;
  // Only a lone "0" is false here; "00" is longer and reaches the last line, which makes it true.
  if (text.size() == 1) return text != "0";
  return !text.empty();
}

StatusRecord MalformedCell(absl::string_view converter) {
  return ConverterError(converter, odbc_internal::SqlStateHY000(),
                        "Invalid cell value");
}

odbc_internal::StatusRecordOr<double> ReadNumberText(
    absl::string_view text, absl::string_view converter) {
  const ParsedDouble parsed = ParseWholeDouble(text);
  if (parsed.outcome == NumberParse::kOutOfRange) {
    return support_internal::IntegerOutOfRange(converter, text);
  }
  // A parse can succeed and still yield an infinity or NaN, so the value is tested as well as the
  // outcome.
  if (parsed.outcome != NumberParse::kOk || !std::isfinite(parsed.value)) {
    return support_internal::NotANumber(converter, text);
  }
  return parsed.value;
}

IntegerPart ReadIntegerPart(absl::string_view text) {
  IntegerPart out;
  const std::optional<PlainDecimal> decimal = ParsePlainDecimal(text);
  // The kind is still kNotPlain here, which sends StoreIntegerFromText on to its double path, as
  // for "1e3".
  if (!decimal) return out;
  unsigned __int128 magnitude = 0;
  // With the magnitude held to 2^100 before each step, magnitude * 10 + 9 stays below 2^104, so
  // neither the multiplication nor the later signed cast and negation can overflow.
  constexpr unsigned __int128 kCap = static_cast<unsigned __int128>(1) << 100;
  for (char c : decimal->integer_digits) {
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    // The test is on the value, not the digit count, so leading zeros never make a number too
    // large.
    if (magnitude > kCap) {
      out.kind = IntegerPart::kOutOfRange;
      return out;
    }
  }
  const auto value = static_cast<__int128>(magnitude);
  out.kind = IntegerPart::kValue;
  out.value = decimal->negative ? -value : value;
  return out;
}

namespace support_internal {

StatusRecord IntegerOutOfRange(absl::string_view name, absl::string_view text) {
  TW_LOG(ERROR) << name << ":: Numeric value out of range: " << text;
  return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
}

StatusRecord NotANumber(absl::string_view name, absl::string_view text) {
  TW_LOG(ERROR) << name << ":: Invalid character value for cast: " << text;
  return StatusRecord(kSqlState22018, kInvalidCharacterValue);
}

std::optional<double> TextAsDouble(absl::string_view text) {
  const ParsedDouble parsed = ParseWholeDouble(text);
  // Out of range and not a number both become nullopt, and a non-finite result is not filtered as
  // it is in ReadNumberText.
  if (parsed.outcome != NumberParse::kOk) return std::nullopt;
  return parsed.value;
}

}  // namespace support_internal

void WriteNumeric(int precision, bool negative, unsigned __int128 magnitude,
                  const ApplicationBuffer& buffer) {
  SQL_NUMERIC_STRUCT n;
  // The whole structure is copied out, so no byte of it may be left indeterminate.
  std::memset(&n, 0, sizeof(n));
  n.precision = static_cast<SQLCHAR>(precision);
  n.scale = 0;
  // ODBC codes the sign as 1 for positive and 0 for negative.
  n.sign = negative ? 0 : 1;
  SetNumericMagnitude(n, magnitude);
  WriteObject(n, buffer);
}

void WriteInterval(const SQL_INTERVAL_STRUCT& interval,
                   const ApplicationBuffer& buffer) {
  WriteObject(interval, buffer);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
