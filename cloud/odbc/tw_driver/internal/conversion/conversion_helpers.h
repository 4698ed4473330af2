// Small routines the result converters and the parameter converters share:
// reading a number from text, the text forms of timestamps and times, the
// one field of a single-field interval, and copying a cell's timestamp out.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERSION_HELPERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERSION_HELPERS_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/short_text.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The whole text as a double, whatever the C locale: leading blanks and one
// "+" are skipped, the rest must be a number with nothing after it.
//  - not a number, something after it, or beyond the double range: "HY000"
//    "Invalid conversion";
//  - infinite or not a number: "HY000" "Value is NaN".
odbc_internal::StatusRecordOr<double> ConvertToDouble(absl::string_view text);

// "YYYY-MM-DD hh:mm:ss", with ".ffffff" (the microseconds) when the
// fraction is not zero. The structure is a cell's: fraction in
// microseconds.
std::string FormatTimestampText(const SQL_TIMESTAMP_STRUCT& timestamp);
// "hh:mm:ss".
std::string FormatTimeText(const SQL_TIME_STRUCT& time);
// "hh:mm:ss", with ".ffffff" (the microseconds) when they are not zero.
std::string FormatTimeOfDayText(const TimeOfDay& time);
// The same texts appended to `out`, without a heap string.
void AppendTimestampText(const SQL_TIMESTAMP_STRUCT& timestamp, ShortText& out);
void AppendTimeOfDayText(const TimeOfDay& time, ShortText& out);

// The magnitude of the one field of a YEAR, MONTH, DAY, HOUR, MINUTE or
// SECOND interval. Any other kind: "07006" "Interval precision was not a
// single field", `value` unset.
odbc_internal::StatusRecord GetIntervalSingleFieldValue(
    const SQL_INTERVAL_STRUCT& interval, std::uint32_t* value);

// Writes a cell's timestamp (fraction in microseconds) to an application's
// SQL_TIMESTAMP_STRUCT (fraction in nanoseconds) and stores 16 as the
// length. A null target receives nothing.
odbc_internal::StatusRecord CopyTimestampStruct(
    const SQL_TIMESTAMP_STRUCT& timestamp, void* target,
    SQLLEN* length_indicator);

// The cell's microseconds as the nanoseconds an application reads.
SQL_TIMESTAMP_STRUCT ToApplicationTimestamp(SQL_TIMESTAMP_STRUCT timestamp);

// The number of characters of `text` that are decimal digits.
std::size_t CountDigits(absl::string_view text);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_CONVERSION_HELPERS_H_
