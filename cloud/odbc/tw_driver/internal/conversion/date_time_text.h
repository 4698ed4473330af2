// The service's date, time and date-time texts as ODBC structures, and a
// date structure as text.
//
// The service writes a DATE as "YYYY-MM-DD", a TIME as "HH:MM:SS" with an
// optional fraction, and a DATETIME as a date and a time joined by " " or
// "T". Timestamp structures built here carry their fraction in
// microseconds (0 to 999999), as every cell does inside the driver.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_DATE_TIME_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_DATE_TIME_TEXT_H_

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/conversion/short_text.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Year, month and day from "YYYY-MM-DD" (characters after the tenth are
// ignored). A shorter text, or one without digits where the fields are,
// gives "22007" "Invalid date string format". No range is checked.
odbc_internal::StatusRecordOr<SQL_DATE_STRUCT> ConvertStringToDateStruct(
    absl::string_view text);

// Hour, minute and second from "HH:MM:SS" (a fraction after it is
// ignored). A shorter text, or one without digits where the fields are,
// gives "22007" "Invalid time string format".
odbc_internal::StatusRecordOr<SQL_TIME_STRUCT> ConvertStringToTimeStruct(
    absl::string_view text);

// A time of day and its fraction in microseconds: the byte form of a TIME
// cell (12 bytes, no padding of the compiler's).
struct TimeOfDay {
  SQL_TIME_STRUCT time;
  SQLUSMALLINT unused;  // always 0
  SQLUINTEGER microseconds;
};
static_assert(sizeof(TimeOfDay) == 12, "TIME cells are 12 bytes");

// "HH:MM:SS" as `ConvertStringToTimeStruct` reads it, then an optional "."
// and digits: the first six are the microseconds (fewer are scaled: "5" is
// 500000), later ones are dropped. Anything else after the seconds is
// ignored.
odbc_internal::StatusRecordOr<TimeOfDay> ConvertStringToTimeOfDay(
    absl::string_view text);

// "Y-M-D h:m:s" with an optional "." and fraction; "T" may stand for the
// blank. The year has at most 4 digits, the other fields at most 2; at most
// six fraction characters are read and must be digits (fewer are scaled to
// microseconds: "5" is 500000). Fewer than six fields give "HY000" "String
// not correctly converted to timestamp"; a fraction that is not digits
// "HY000" "Fractional part is not a valid number". No range is checked.
odbc_internal::StatusRecordOr<SQL_TIMESTAMP_STRUCT>
ConvertStringToTimestampStruct(absl::string_view text);

// "YYYY-MM-DD": the year zero-filled to at least 4 digits, month and day to
// 2. Never fails.
odbc_internal::StatusRecordOr<std::string> FormatDateString(
    const SQL_DATE_STRUCT& date);
// The same text appended to `out`, without a heap string.
void AppendDateText(const SQL_DATE_STRUCT& date, ShortText& out);

// Gregorian leap years: divisible by 4 and not by 100, or by 400.
bool IsLeapYear(int year);

// Whether the day exists: a month 1 to 12 and a day within that month's
// length (February 29 in leap years only) of a year from 0 on.
bool IsCalendarDate(int year, int month, int day);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_DATE_TIME_TEXT_H_
