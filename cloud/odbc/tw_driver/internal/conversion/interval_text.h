// The service's interval text and SQL_INTERVAL_STRUCT, both ways.
//
// The text has three parts: years "-" months, a blank, days, a blank, and
// hours ":" minutes ":" seconds with an optional "." and fraction
// ("0-0 0 0:0:0" is the zero interval). A "-" in front of a part negates
// that whole part: "-1-6 0 0:0:0" is minus one year and six months,
// "0-0 -1 -2:3:4" minus one day, two hours, three minutes, four seconds.
//
// In the structure the fields hold magnitudes and the sign field says
// negative (SQL_TRUE) or not (SQL_FALSE); the fraction counts nanoseconds.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_INTERVAL_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_INTERVAL_TEXT_H_

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Parses the interval text into `target`: sign, every field (magnitudes;
// fields outside the kind are 0) and the kind, which runs from the first to
// the last non-zero field (seconds count as non-zero when they or their
// fraction are). Fraction digits are scaled to nine digits (beyond nine are
// dropped). An all-zero interval succeeds and leaves the kind as `target`
// held it.
//
// Failures: "HY000" "Interval string can't be empty."; "HY000" "Invalid
// interval string format" for any other shape or a field beyond 32 bits;
// "22015" "Interval field overflow" for a value no single interval kind
// holds: both halves non-zero ("1-2 3 4:5:6"), or a negative part beside a
// positive non-zero one.
odbc_internal::StatusRecord ConvertStringToIntervalStruct(
    absl::string_view text, SQL_INTERVAL_STRUCT& target);

// The interval text of `interval` by its kind, writing only the fields the
// kind uses and a fraction (nine digits) when it is not zero. With the sign
// SQL_TRUE, "-" goes before each part the kind uses, so that the text reads
// back to the same structure. Any other kind gives "Unknown interval type".
std::string ConvertIntervalStructToString(const SQL_INTERVAL_STRUCT& interval);

// The kind field read as a plain integer: an application may have stored
// a number the enumeration does not name.
int IntervalKind(const SQL_INTERVAL_STRUCT& interval);

// Year-month kinds (YEAR, MONTH, YEAR_TO_MONTH) and day-time kinds (the
// other ten).
bool IsYearMonthIntervalKind(int kind);
bool IsDayTimeIntervalKind(int kind);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_INTERVAL_TEXT_H_
