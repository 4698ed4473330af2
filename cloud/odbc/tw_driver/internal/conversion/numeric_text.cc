/*
 * Moves decimal values between text and SQL_NUMERIC_STRUCT, working on digits and a 128-bit
 * integer and never through a double. Both text readers start with SplitDecimal, which reduces the
 * input to significant digits and a point position. GetNumericDetailsFromStr then takes precision
 * and scale from the value and cuts what does not fit, while ScaleDecimalText fits the value to a
 * given precision and scale and rounds. Each fills a local structure and assigns the target last,
 * so a refused text leaves the target unchanged.
 */
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// A decimal number split into its significant digits (no leading zeros)
// and the position of the decimal point among them.
struct DecimalDigits {
  bool negative = false;
  std::string digits;      // empty for zero
  // The value is 0.digits times 10^point: "0.05" has digits "5" and point -1, "1e3" has digits "1"
  // and point 4.
  std::int64_t point = 0;  // digits before the point (may be < 0 or > size)
};

// Unlike ParsePlainDecimal this also takes an exponent. On false, `out` may already carry the
// sign, so callers must not use it.
bool SplitDecimal(absl::string_view text, DecimalDigits* out) {
  text = SkipBlanks(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    out->negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  std::int64_t integer_length = 0;
  bool any_digit = false;
  // Collects integer and fraction digits in one run; integer_length remembers where the point
  // stood between them.
  std::string digits;
  while (i < text.size() && IsDecimalDigit(text[i])) {
    digits += text[i++];
    ++integer_length;
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDecimalDigit(text[i])) {
      digits += text[i++];
      any_digit = true;
    }
  }
  if (!any_digit) return false;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    const std::size_t start = i;
    // The value stops growing at seven digits, so it cannot overflow, but the loop still consumes
    // the remaining digits so that the whole text is accepted.
    while (i < text.size() && IsDecimalDigit(text[i])) {
      // Saturate: far beyond 38 digits either way.
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    // An "e" needs at least one digit after it; "1e" and "1e+" are refused.
    if (i == start) return false;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  const std::size_t first = digits.find_first_not_of('0');
  // Zero in any spelling, "-0.00" or "0e5", ends up without digits; a "-" stays recorded and the
  // callers drop it.
  if (first == std::string::npos) {
    out->digits.clear();
    out->point = 0;
    return true;
  }
  out->digits = digits.substr(first);
  // Each leading zero removed moves the point one place left. "0.0012e1" has integer length 1,
  // three zeros removed and exponent 1, so digits "12" and point -1, which is 0.012.
  out->point = integer_length - static_cast<std::int64_t>(first) + exponent;
  return true;
}

}  // namespace

unsigned __int128 NumericMagnitude(const SQL_NUMERIC_STRUCT& numeric) {
  unsigned __int128 magnitude = 0;
  // The lowest byte is stored first, so reading starts at the top: 12345 is 0x3039, with 0x39 in
  // val[0] and 0x30 in val[1].
  for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) {
    magnitude = (magnitude << 8) | numeric.val[i];
  }
  return magnitude;
}

void SetNumericMagnitude(SQL_NUMERIC_STRUCT& numeric,
                         unsigned __int128 magnitude) {
  // Runs over the full array so that unused high bytes become zero.
  for (int i = 0; i < SQL_MAX_NUMERIC_LEN; ++i) {
    numeric.val[i] = static_cast<SQLCHAR>(magnitude & 0xFF);
    magnitude >>= 8;
  }
}

std::string ConvertNumericStructToString(const SQL_NUMERIC_STRUCT& numeric) {
  std::string text = FormatUnsigned128(NumericMagnitude(numeric));
  const int scale = numeric.scale;
  if (scale > 0) {
    const auto s = static_cast<std::size_t>(scale);
    // 1250 with scale 2 becomes "12.50". With too few digits for an integer part, zeros fill the
    // gap: 5 with scale 2 becomes "0.05".
    if (s < text.size()) {
      text.insert(text.size() - s, ".");
    } else {
      text = "0." + std::string(s - text.size(), '0') + text;
    }
  } else if (scale < 0) {
    // A negative scale multiplies: 12 with scale -2 is "1200".
    text.append(static_cast<std::size_t>(-scale), '0');
  }
  // Added last because the positions above count digits only.
  if (numeric.sign == 0) text.insert(0, "-");
  return text;
}

// Precision and scale follow from the text: "-12.50" gives magnitude 1250, precision 4, scale 2
// and sign 0.
StatusRecord GetNumericDetailsFromStr(absl::string_view text,
                                      SQL_NUMERIC_STRUCT& target) {
  DecimalDigits d;
  if (!SplitDecimal(text, &d)) {
    TW_LOG(ERROR) << "GetNumericDetailsFromStr::Invalid character value for "
                     "cast: not a decimal number: "
                  << text;
    return StatusRecord(kSqlState22018, kInvalidCharacterValue);
  }
  const auto length = static_cast<std::int64_t>(d.digits.size());
  // Can exceed the number of stored digits: "1e5" stores one digit but has six in front of the
  // point.
  const std::int64_t integer_digits =
      d.digits.empty() ? 0 : std::max<std::int64_t>(d.point, 0);
  if (integer_digits > kMaxNumericDigits) {
    TW_LOG(ERROR) << "GetNumericDetailsFromStr::Numeric value out of range.";
    return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
  }
  // Digit k of the value, counted from its first integer digit or, without
  // integer digits, from the first fraction digit (leading zeros included).
  const std::int64_t origin = integer_digits > 0 ? 0 : d.point;
  // Supplies the zeros that are not stored. For "0.05" the origin is -1, so digit 0 is a zero and
  // digit 1 is the 5; for "1e5" the digits after the 1 are zeros.
  auto digit_at = [&](std::int64_t k) -> unsigned {
    const std::int64_t index = k + origin;
    if (index < 0 || index >= length) return 0;
    return static_cast<unsigned>(d.digits[static_cast<std::size_t>(index)] -
                                 '0');
  };
  const std::int64_t fraction_digits =
      d.digits.empty() ? 0 : std::max<std::int64_t>(length - d.point, 0);
  // Integer digits come first and the fraction gets the remaining room.
  const std::int64_t kept_fraction = std::min<std::int64_t>(
      fraction_digits, kMaxNumericDigits - integer_digits);
  const std::int64_t kept = integer_digits + kept_fraction;
  // Fraction digits past the 38th digit are cut.
  const bool truncated = kept_fraction < fraction_digits;
  // At most 38 digits are gathered, and 10^38 is below 2^128, so this cannot overflow.
  unsigned __int128 magnitude = 0;
  for (std::int64_t k = 0; k < kept; ++k) {
    magnitude = magnitude * 10 + digit_at(k);
  }
  SQL_NUMERIC_STRUCT out{};
  // Also reached by values too small for 38 fraction digits: 1e-40 is stored as a positive zero
  // and still reports the truncation below.
  if (magnitude == 0) {
    out.precision = 1;
    out.scale = 0;
    out.sign = 1;
  } else {
    out.precision = static_cast<SQLCHAR>(kept);
    out.scale = static_cast<SQLSCHAR>(kept_fraction);
    out.sign = d.negative ? 0 : 1;
  }
  SetNumericMagnitude(out, magnitude);
  target = out;
  if (truncated) {
    TW_LOG(WARNING) << "GetNumericDetailsFromStr::Fractional truncation (loss "
                       "of precision).";
    return StatusRecord(odbc_internal::SqlState01S07(),
                        "Fractional truncation (loss of precision)");
  }
  return StatusRecord();
}

StatusRecord ScaleDecimalText(absl::string_view text, int precision,
                              int scale, SQL_NUMERIC_STRUCT& target) {
  // These limits also keep the magnitude and the power of ten below within 128 bits.
  if (precision < 1 || precision > kMaxNumericDigits || scale < 0 ||
      scale > precision) {
    TW_LOG(ERROR) << "ScaleDecimalText:: Invalid precision or scale value: "
                  << precision << ", " << scale;
    return StatusRecord("HY104", "Invalid precision or scale value");
  }
  DecimalDigits d;
  if (!SplitDecimal(text, &d)) {
    TW_LOG(ERROR) << "ScaleDecimalText::Invalid character value for cast: "
                     "not a decimal number: "
                  << text;
    return StatusRecord(kSqlState22018, kInvalidCharacterValue);
  }
  const auto length = static_cast<std::int64_t>(d.digits.size());
  // The digits that stay in front of the point once the value is
  // multiplied by 10^scale; the first of them is never zero.
  const std::int64_t kept = d.digits.empty() ? 0 : d.point + scale;
  // The first kept digit is not zero, so too many of them always means too large a value. This
  // also bounds the loop below for texts such as "1e999999".
  if (kept > precision) {
    TW_LOG(ERROR) << "ScaleDecimalText::Numeric value out of range.";
    return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
  }
  unsigned __int128 magnitude = 0;
  // Places past the stored digits are filled with zeros: 42 at scale 3 keeps five places and
  // becomes 42000. A negative count skips the loop.
  for (std::int64_t k = 0; k < kept; ++k) {
    magnitude = magnitude * 10 +
                (k < length ? static_cast<unsigned>(
                                  d.digits[static_cast<std::size_t>(k)] - '0')
                            : 0u);
  }
  bool truncated = false;
  if (kept < length) {
    const std::int64_t first_dropped = std::max<std::int64_t>(kept, 0);
    // Dropping zeros loses nothing, so "1.500" at scale 1 gives no warning.
    truncated = d.digits.find_first_not_of(
                    '0', static_cast<std::size_t>(first_dropped)) !=
                std::string::npos;
    // Only when the first dropped digit stands right after the kept ones
    // can it round them up.
    if (kept >= 0 && d.digits[static_cast<std::size_t>(kept)] >= '5') {
      // Works on the magnitude, so both signs round away from zero: -2.675 at scale 2 goes from
      // 267 to 268. 0.05 at scale 1 keeps no digit and still rounds up to 0.1, while at scale 0 it
      // stays 0.
      ++magnitude;
    }
  }
  unsigned __int128 limit = 1;
  for (int i = 0; i < precision; ++i) limit *= 10;
  // Has to follow the rounding, which can carry into a new digit: 9.99 with precision 2 and scale
  // 1 keeps 99, rounds to 100 and no longer fits.
  if (magnitude >= limit) {
    TW_LOG(ERROR) << "ScaleDecimalText::Numeric value out of range.";
    return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
  }
  SQL_NUMERIC_STRUCT out{};
  out.precision = static_cast<SQLCHAR>(precision);
  out.scale = static_cast<SQLSCHAR>(scale);
  // A negative value that rounds to zero is stored as positive, so it never prints as "-0".
  out.sign = d.negative && magnitude != 0 ? 0 : 1;
  SetNumericMagnitude(out, magnitude);
  target = out;
  // The rounded value is already in the target; "01S07" only reports that digits were lost.
  if (truncated) {
    TW_LOG(WARNING) << "ScaleDecimalText::Fractional truncation.";
    return StatusRecord(odbc_internal::SqlState01S07(), kFractionalTruncation);
  }
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
