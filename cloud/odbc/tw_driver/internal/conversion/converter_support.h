// Pieces the result converters share: the answer for an unsupported C
// type, reading a cell's fixed-size form, and writing numeric and interval
// structures.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERTER_SUPPORT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERTER_SUPPORT_H_

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_cell.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Logs "<converter>::Conversion is unsupported for C-type: <type>" (at
// warning severity when `warning`) and returns "HY000" `message`.
odbc_internal::StatusRecord UnsupportedCType(absl::string_view converter,
                                             SQLSMALLINT c_type,
                                             bool warning = false,
                                             const char* message = nullptr);

// Logs "<converter>:: <message>" at error severity and returns the record.
odbc_internal::StatusRecord ConverterError(absl::string_view converter,
                                           const std::string& sql_state,
                                           const char* message);

// The cell's fixed-size form, or nothing when its size is not sizeof(T)
// (a malformed cell is reported, never read past).
template <typename T>
std::optional<T> ReadCellObject(const DSCell& cell) {
  if (cell.size() != sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, cell.data(), sizeof(T));
  return value;
}

// The truth of a BOOL cell's text: "false" and "0" are false, any other
// text that is not empty is true.
bool BooleanTextTruth(absl::string_view text);

// "HY000" "Invalid cell value" for a cell whose bytes do not have the size
// of its type's form.
odbc_internal::StatusRecord MalformedCell(absl::string_view converter);

// The text of a cell as a double for a numeric C type: "22018" "Invalid
// character value for cast" for a text that is no number (the spellings of
// infinity and not-a-number included), "22003" "Numeric value out of range"
// for one beyond the double range. Failures are logged with `converter`.
odbc_internal::StatusRecordOr<double> ReadNumberText(
    absl::string_view text, absl::string_view converter);

// The integer part of a plain decimal text ("12.7" gives 12, "-0.5" 0),
// read exactly. Exponent forms and other texts are not integers here.
struct IntegerPart {
  enum Kind { kValue, kOutOfRange, kNotPlain } kind = kNotPlain;
  __int128 value = 0;
};
IntegerPart ReadIntegerPart(absl::string_view text);

// Stores an integer read from text in T: the exact integer part of a plain
// decimal ("22003" "Numeric value out of range" beyond T), else the text's
// value as a double, checked and truncated ("01S07" for a fraction);
// "22018" "Invalid character value for cast" for a text that is not a
// number. Failures are logged with `name`.
template <typename T>
odbc_internal::StatusRecord StoreIntegerFromText(
    absl::string_view text, const ApplicationBuffer& buffer,
    absl::string_view name);

// Writes a numeric structure (precision, scale 0, sign, 128-bit magnitude)
// and the length 19.
void WriteNumeric(int precision, bool negative, unsigned __int128 magnitude,
                  const ApplicationBuffer& buffer);

// Writes an interval structure and the length 28.
void WriteInterval(const SQL_INTERVAL_STRUCT& interval,
                   const ApplicationBuffer& buffer);

namespace support_internal {
odbc_internal::StatusRecord IntegerOutOfRange(absl::string_view name,
                                              absl::string_view text);
odbc_internal::StatusRecord NotANumber(absl::string_view name,
                                       absl::string_view text);
std::optional<double> TextAsDouble(absl::string_view text);
}  // namespace support_internal

template <typename T>
odbc_internal::StatusRecord StoreIntegerFromText(
    absl::string_view text, const ApplicationBuffer& buffer,
    absl::string_view name) {
  const IntegerPart part = ReadIntegerPart(text);
  if (part.kind == IntegerPart::kValue) {
    if (part.value < static_cast<__int128>(std::numeric_limits<T>::lowest()) ||
        part.value > static_cast<__int128>(std::numeric_limits<T>::max())) {
      return support_internal::IntegerOutOfRange(name, text);
    }
    WriteObject(static_cast<T>(part.value), buffer);
    return odbc_internal::StatusRecord();
  }
  if (part.kind == IntegerPart::kOutOfRange) {
    return support_internal::IntegerOutOfRange(name, text);
  }
  const std::optional<double> x = support_internal::TextAsDouble(text);
  if (!x) return support_internal::NotANumber(name, text);
  return StoreCheckedNumber<T>(*x, buffer);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERTER_SUPPORT_H_
