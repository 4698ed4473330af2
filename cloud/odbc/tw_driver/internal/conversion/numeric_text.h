// Decimal text and SQL_NUMERIC_STRUCT, both ways.
//
// The structure holds precision, scale, sign (1 positive, 0 negative) and a
// 16-byte little-endian magnitude: up to 38 decimal digits.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMERIC_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMERIC_TEXT_H_

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The most digits a numeric structure holds.
inline constexpr int kMaxNumericDigits = 38;

// The magnitude of all 16 value bytes in decimal; a positive scale puts
// "." before the last `scale` digits ("0." and zeros in front when there
// are not that many), a negative scale appends that many zeros; sign 0 puts
// "-" in front.
std::string ConvertNumericStructToString(const SQL_NUMERIC_STRUCT& numeric);

// Fills all of `target` from decimal text: leading blanks, an optional "-"
// or "+", digits with an optional "." and fraction, an optional exponent.
// Precision is the significant integer digits plus the fraction digits
// kept; scale is the fraction digits kept; at most 38 digits are kept.
// A zero value is precision 1, scale 0, sign 1.
//
//  - fraction digits past the 38th digit are cut: "01S07" "Fractional
//    truncation (loss of precision)", the target written;
//  - more than 38 integer digits: "22003" "Numeric value out of range",
//    the target untouched;
//  - not a decimal number: "22018" "Invalid character value for cast", the
//    target untouched.
odbc_internal::StatusRecord GetNumericDetailsFromStr(
    absl::string_view text, SQL_NUMERIC_STRUCT& target);

// Fills all of `target` from decimal text (read as above) in the given
// precision (1 to 38 digits) and scale (0 to the precision): the value
// times 10^scale, rounded half away from zero.
//
//  - digits dropped by the scale that are not all zero: "01S07"
//    "Fractional truncation", the rounded value written;
//  - more digits than the precision holds: "22003" "Numeric value out of
//    range", the target untouched;
//  - not a decimal number: "22018" "Invalid character value for cast";
//  - a precision or scale outside those ranges: "HY104" "Invalid precision
//    or scale value".
odbc_internal::StatusRecord ScaleDecimalText(absl::string_view text,
                                             int precision, int scale,
                                             SQL_NUMERIC_STRUCT& target);

// The magnitude of the 16 value bytes.
unsigned __int128 NumericMagnitude(const SQL_NUMERIC_STRUCT& numeric);
// Stores `magnitude` little-endian in all 16 value bytes.
void SetNumericMagnitude(SQL_NUMERIC_STRUCT& numeric,
                         unsigned __int128 magnitude);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_NUMERIC_TEXT_H_
