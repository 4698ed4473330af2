// The one way the conversion layer reads and writes numbers as text.
//
// Everything here is independent of the C locale (the driver runs inside an
// application that may have called setlocale): parsing and formatting go
// through std::from_chars / std::to_chars only.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMBER_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMBER_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// True for the blanks a number may be preceded by (space, tab, new line,
// vertical tab, form feed, carriage return).
bool IsBlank(char c);
inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// `text` without its leading blanks.
absl::string_view SkipBlanks(absl::string_view text);

enum class NumberParse { kOk, kInvalid, kOutOfRange };

struct ParsedDouble {
  NumberParse outcome = NumberParse::kInvalid;
  double value = 0;
};

// The whole of `text` as a double: leading blanks and one "+" are skipped,
// the rest must be a decimal number (exponent, "inf" and "nan" spellings
// included) with nothing after it. A value whose magnitude is beyond the
// double range (above the largest or below the smallest denormal) is
// kOutOfRange.
ParsedDouble ParseWholeDouble(absl::string_view text);

// Decimal integers, optional "-" (signed only), nothing else around them.
NumberParse ParseInt64(absl::string_view digits, std::int64_t* value);
NumberParse ParseUint64(absl::string_view digits, std::uint64_t* value);

// A plain decimal text: blanks, an optional sign, digits, an optional "."
// and digits (at least one digit in all), and nothing after. Exponent forms
// are not plain.
struct PlainDecimal {
  bool negative = false;
  absl::string_view integer_digits;   // may be empty (".5")
  absl::string_view fraction_digits;  // may be empty
};
std::optional<PlainDecimal> ParsePlainDecimal(absl::string_view text);

// The shortest text that reads back to the same double ("0.1", "1e+20",
// "-2.5", "inf", "nan").
std::string FormatShortestDouble(double value);

// Decimal text of integers.
std::string FormatInteger(std::int64_t value);
std::string FormatUnsigned(std::uint64_t value);
std::string FormatUnsigned128(unsigned __int128 value);

// `value` in decimal, zero-filled to at least `width` digits ("-" in front
// of negatives, not counted in the width).
std::string ZeroPadded(std::int64_t value, int width);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMBER_TEXT_H_
