/*
 * Turns text into finite doubles, formats timestamps and times, reads single-field intervals and
 * copies timestamps to application memory. The Format functions for timestamps and times of day
 * build a ShortText through the matching Append function, so both routes give the same characters.
 * Fractions in a cell's structures are microseconds; ToApplicationTimestamp changes them to
 * nanoseconds, and CopyTimestampStruct applies it just before writing out. A timestamp must
 * therefore be formatted before that change, not after it.
 */
#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"

#include <cmath>
#include <cstring>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::StatusRecord;

odbc_internal::StatusRecordOr<double> ConvertToDouble(absl::string_view text) {
  const ParsedDouble parsed = ParseWholeDouble(text);
  if (parsed.outcome != NumberParse::kOk) {
    TW_LOG(ERROR) << "ConvertToDouble::Invalid conversion from string: "
                  << text;
    return StatusRecord(odbc_internal::SqlStateHY000(), "Invalid conversion");
  }
  // The parser accepts words such as "nan" and "-inf" as numbers, so they need this second test.
  // "1e400" already fails the first one and gets the other message.
  if (!std::isfinite(parsed.value)) {
    TW_LOG(ERROR) << "ConvertToDouble::Value is NaN or infinity for string: "
                  << text;
    return StatusRecord(odbc_internal::SqlStateHY000(), "Value is NaN");
  }
  return parsed.value;
}

void AppendTimestampText(const SQL_TIMESTAMP_STRUCT& ts, ShortText& out) {
  out.AppendZeroPadded(ts.year, 4);
  out.Append('-');
  out.AppendZeroPadded(ts.month, 2);
  out.Append('-');
  out.AppendZeroPadded(ts.day, 2);
  out.Append(' ');
  out.AppendZeroPadded(ts.hour, 2);
  out.Append(':');
  out.AppendZeroPadded(ts.minute, 2);
  out.Append(':');
  out.AppendZeroPadded(ts.second, 2);
  // A zero fraction is left out along with its point. Six places fit microseconds: 7 becomes
  // ".000007", while a nanosecond count would be written as a wrong fraction.
  if (ts.fraction != 0) {
    out.Append('.');
    out.AppendZeroPadded(ts.fraction, 6);
  }
}

void AppendTimeOfDayText(const TimeOfDay& time, ShortText& out) {
  out.AppendZeroPadded(time.time.hour, 2);
  out.Append(':');
  out.AppendZeroPadded(time.time.minute, 2);
  out.Append(':');
  out.AppendZeroPadded(time.time.second, 2);
  if (time.microseconds != 0) {
    out.Append('.');
    out.AppendZeroPadded(time.microseconds, 6);
  }
}

std::string FormatTimestampText(const SQL_TIMESTAMP_STRUCT& ts) {
  ShortText text;
  AppendTimestampText(ts, text);
  return std::string(text.view());
}

std::string FormatTimeText(const SQL_TIME_STRUCT& time) {
  return absl::StrCat(ZeroPadded(time.hour, 2), ":", ZeroPadded(time.minute, 2),
                      ":", ZeroPadded(time.second, 2));
}

std::string FormatTimeOfDayText(const TimeOfDay& time) {
  ShortText text;
  AppendTimeOfDayText(time, text);
  return std::string(text.view());
}

// Ignores the sign, so a caller that needs it must read `interval_sign` itself.
StatusRecord GetIntervalSingleFieldValue(const SQL_INTERVAL_STRUCT& interval,
                                         std::uint32_t* value) {
  // Binding the reference reads nothing. `intval` is a union, and its day-second member is read
  // just in the cases whose kind says it is the one in use.
  const SQL_DAY_SECOND_STRUCT& ds = interval.intval.day_second;
  switch (IntervalKind(interval)) {
    case SQL_IS_YEAR:
      *value = interval.intval.year_month.year;
      return StatusRecord();
    case SQL_IS_MONTH:
      *value = interval.intval.year_month.month;
      return StatusRecord();
    case SQL_IS_DAY:
      *value = ds.day;
      return StatusRecord();
    case SQL_IS_HOUR:
      *value = ds.hour;
      return StatusRecord();
    case SQL_IS_MINUTE:
      *value = ds.minute;
      return StatusRecord();
    case SQL_IS_SECOND:
      *value = ds.second;
      return StatusRecord();
    default:
      return StatusRecord(kSqlState07006,
                          "Interval precision was not a single field");
  }
}

// Works on its own copy, so the cell is unchanged. The largest fraction, 999999, becomes
// 999999000.
SQL_TIMESTAMP_STRUCT ToApplicationTimestamp(SQL_TIMESTAMP_STRUCT timestamp) {
  // Cells hold 0 to 999999 microseconds, so the product fits 32 bits.
  timestamp.fraction = static_cast<SQLUINTEGER>(
      static_cast<std::uint64_t>(timestamp.fraction) * 1000 % 4294967296ULL);
  return timestamp;
}

StatusRecord CopyTimestampStruct(const SQL_TIMESTAMP_STRUCT& timestamp,
                                 void* target, SQLLEN* length_indicator) {
  // The length is stored even when the target is null, so an application can ask for the size
  // alone.
  if (length_indicator != nullptr) {
    *length_indicator = sizeof(SQL_TIMESTAMP_STRUCT);
  }
  if (target != nullptr) {
    const SQL_TIMESTAMP_STRUCT out = ToApplicationTimestamp(timestamp);
    // Copying bytes puts no alignment demand on the application's buffer.
    std::memcpy(target, &out, sizeof(out));
  }
  return StatusRecord();
}

std::size_t CountDigits(absl::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += IsDecimalDigit(c) ? 1 : 0;
  return count;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
