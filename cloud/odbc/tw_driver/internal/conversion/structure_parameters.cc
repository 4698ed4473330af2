// Parameters bound as numeric, date, time, timestamp and interval
// structures.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/data_translation_inv.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Builds a general-error record without logging; callers that want a log line write it themselves.
StatusRecord Hy000(const char* message) {
  return StatusRecord(odbc_internal::SqlStateHY000(), message);
}

// Logs a warning, not an error, with the SQL type that was asked for. The converters below end
// here once no target type has matched.
StatusRecord Unsupported(const char* converter, SQLSMALLINT sql_type) {
  TW_LOG(WARNING) << converter << ":: Conversion is unsupported for SQL type: "
                  << sql_type;
  return Hy000(kConversionUnsupported);
}

// A date or timestamp structure whose fields name no real day or time.
StatusRecord DatetimeOverflow(const char* converter) {
  // The converter's name goes to the log alone; the record carries just the state and its standard
  // text.
  TW_LOG(ERROR) << converter << ":: " << kDatetimeFieldOverflow;
  return StatusRecord(kSqlState22008, kDatetimeFieldOverflow);
}

// Copies the structure at the target, whatever its alignment.
template <typename T>
bool ReadStructure(const ApplicationBuffer& buffer, T* value) {
  // False means a null target and leaves the value unset, so callers must return before they use
  // it. The buffer's length is not consulted: the size copied is that of T.
  if (buffer.target == nullptr) return false;
  std::memcpy(value, buffer.target, sizeof(T));
  return true;
}

// The integer part of a numeric structure (toward zero), exactly, and its
// sign; false when the magnitude needs more than 128 bits.
struct IntegerPart {
  // The magnitude is unsigned and the sign kept apart, so the full 128 bits are available and
  // callers can test their own limits before they build a signed value.
  unsigned __int128 magnitude = 0;
  bool negative = false;
};

// Removes the scale with integer arithmetic, so no digits are lost to a double. The result is
// written only on success.
bool NumericIntegerPart(const SQL_NUMERIC_STRUCT& numeric, IntegerPart* part) {
  unsigned __int128 magnitude = NumericMagnitude(numeric);
  // The scale is a signed byte. A positive one counts digits after the decimal point, a negative
  // one zeros to append, so at most one of the two loops runs.
  const int scale = static_cast<signed char>(numeric.scale);
  // Each division drops the last digit, which rounds toward zero: 12345 with scale 2 goes to 1234
  // and then 123. The loop ends early once nothing is left.
  for (int i = 0; i < scale && magnitude != 0; ++i) magnitude /= 10;
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  for (int i = 0; i < -scale && magnitude != 0; ++i) {
    // Tested before multiplying, because unsigned arithmetic would wrap silently. With scale -2, a
    // magnitude of 5 becomes 50 and then 500.
    if (magnitude > kMax / 10) return false;
    magnitude *= 10;
  }
  part->magnitude = magnitude;
  // A sign of 0 means negative. Zero is never marked negative, so -0.5, cut to 0, does not turn
  // into a negative zero.
  part->negative = numeric.sign == 0 && magnitude != 0;
  return true;
}

ParameterText NumericAsInteger(const SQL_NUMERIC_STRUCT& numeric,
                               SQLSMALLINT sql_type) {
  IntegerPart part;
  const auto kLimit = static_cast<unsigned __int128>(
      std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further than the positive: 9223372036854775808 is accepted with
  // a minus sign and refused without one.
  if (!NumericIntegerPart(numeric, &part) ||
      part.magnitude > kLimit + (part.negative ? 1 : 0)) {
    TW_LOG(ERROR) << "ConvertFromNumericBuffer::ConvertFromArithmeticValue:: "
                  << kNumericOutOfRange;
    return inv_internal::OutOfRange();
  }
  // The negation is done in 128 bits because the magnitude of the smallest 64-bit value has no
  // positive 64-bit counterpart. Narrowing afterwards is exact, thanks to the limit test above.
  const std::int64_t value =
      part.negative
          ? static_cast<std::int64_t>(-static_cast<__int128>(part.magnitude))
          : static_cast<std::int64_t>(part.magnitude);
  return inv_internal::Logged(
      "ConvertFromNumericBuffer::ConvertFromArithmeticValue",
      ConvertFromArithmeticValue(value, sql_type));
}

// An interval field holds 32 bits, so a magnitude above 4294967295 is an overflow. Digits after
// the decimal point are dropped first, so 2.7 becomes 2, and the sign moves to the interval.
ParameterText NumericAsInterval(const SQL_NUMERIC_STRUCT& numeric,
                                SQLSMALLINT sql_type) {
  IntegerPart part;
  if (!NumericIntegerPart(numeric, &part) ||
      part.magnitude > std::numeric_limits<std::uint32_t>::max()) {
    TW_LOG(ERROR) << "ConvertFromNumericBuffer:: Interval field overflow";
    return StatusRecord(kSqlState22015, "Interval field overflow");
  }
  return ParseIntervalToBuffer(sql_type,
                               static_cast<std::uint32_t>(part.magnitude),
                               part.negative ? SQL_TRUE : SQL_FALSE);
}

// Relies on the six single-field codes being consecutive, YEAR first and SECOND last. Types that
// span two fields come after them and are excluded.
bool IsNumberOfIntervalField(SQLSMALLINT sql_type) {
  return sql_type >= SQL_INTERVAL_YEAR && sql_type <= SQL_INTERVAL_SECOND;
}

// The default stands for the one interval type not listed, so the argument must already be known
// to be an interval type.
const char* IntervalMismatchMessage(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_INTERVAL_YEAR:
      return "Invalid Year Interval value";
    case SQL_INTERVAL_MONTH:
      return "Invalid Month Interval value";
    case SQL_INTERVAL_DAY:
      return "Invalid Day Interval value";
    case SQL_INTERVAL_HOUR:
      return "Invalid Hour Interval value";
    case SQL_INTERVAL_MINUTE:
      return "Invalid Minute Interval value";
    case SQL_INTERVAL_SECOND:
      return "Invalid Second Interval value";
    case SQL_INTERVAL_YEAR_TO_MONTH:
      return "Invalid Year To Month Interval value";
    case SQL_INTERVAL_DAY_TO_HOUR:
      return "Invalid Day To Hour Interval value";
    case SQL_INTERVAL_DAY_TO_MINUTE:
      return "Invalid Day To Minute Interval value";
    case SQL_INTERVAL_DAY_TO_SECOND:
      return "Invalid Day To Second Interval value";
    case SQL_INTERVAL_HOUR_TO_MINUTE:
      return "Invalid Hour To Minute Interval value";
    case SQL_INTERVAL_HOUR_TO_SECOND:
      return "Invalid Hour To Second Interval value";
    default:  // SQL_INTERVAL_MINUTE_TO_SECOND
      return "Invalid Minute To Second Interval value";
  }
}

// The value-initialised structure supplies the zero hour, minute, second and fraction, so just the
// date has to be copied.
SQL_TIMESTAMP_STRUCT MidnightOf(const SQL_DATE_STRUCT& date) {
  SQL_TIMESTAMP_STRUCT timestamp{};
  timestamp.year = date.year;
  timestamp.month = date.month;
  timestamp.day = date.day;
  return timestamp;
}

}  // namespace

ParameterText ParseIntervalToBuffer(SQLSMALLINT sql_type,
                                    std::uint32_t magnitude,
                                    SQLSMALLINT sign) {
  // The guard also protects the switch below, whose default takes whatever remains to be SECOND.
  if (!IsNumberOfIntervalField(sql_type)) {
    TW_LOG(WARNING)
        << "ParseIntervalToBuffer:: Invalid single-field interval type: "
        << sql_type;
    return Hy000("invalid single-field interval type");
  }
  SQL_INTERVAL_STRUCT interval;
  // Clears the whole union, so that the fields not set below read as 0 when the structure is
  // turned into text.
  std::memset(&interval, 0, sizeof(interval));
  // SQL interval types are numbered 100 above their interval kind: 101 for YEAR becomes 1.
  interval.interval_type = static_cast<SQLINTERVAL>(sql_type - 100);
  interval.interval_sign = sign;
  switch (sql_type) {
    case SQL_INTERVAL_YEAR:
      interval.intval.year_month.year = magnitude;
      break;
    case SQL_INTERVAL_MONTH:
      interval.intval.year_month.month = magnitude;
      break;
    case SQL_INTERVAL_DAY:
      interval.intval.day_second.day = magnitude;
      break;
    case SQL_INTERVAL_HOUR:
      interval.intval.day_second.hour = magnitude;
      break;
    case SQL_INTERVAL_MINUTE:
      interval.intval.day_second.minute = magnitude;
      break;
    default:  // SQL_INTERVAL_SECOND
      interval.intval.day_second.second = magnitude;
  }
  return ConvertIntervalStructToString(interval);
}

// Checks run before the choice of target: first the null pointer, then the sign. The decimal text
// is built once and serves character and decimal targets as it is, and the floating-point and BIT
// targets as their source.
ParameterText ConvertFromNumericBuffer(const ApplicationBuffer& buffer,
                                       SQLSMALLINT sql_type) {
  SQL_NUMERIC_STRUCT numeric;
  if (!ReadStructure(buffer, &numeric)) {
    return odbc_internal::MakeNullPointerRecord();
  }
  // 1 is positive and 0 negative; any other sign names no number.
  if (numeric.sign > 1) {
    TW_LOG(ERROR) << "ConvertFromNumericBuffer:: Invalid sign: "
                  << static_cast<int>(numeric.sign);
    return StatusRecord(kSqlState22018, kInvalidCharacterValue);
  }
  std::string text = ConvertNumericStructToString(numeric);
  if (IsCharacterSqlType(sql_type) || sql_type == SQL_NUMERIC ||
      sql_type == SQL_DECIMAL) {
    return text;
  }
  switch (sql_type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
      // Integers are taken from the structure and not from a double, so large BIGINT values keep
      // their last digits.
      return NumericAsInteger(numeric, sql_type);
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BIT: {
      // BIT shares this path because it needs nothing but a comparison: 1.00 equals 1 and is sent
      // as "1", while 0.5 matches neither value and is out of range.
      auto number = ConvertToDouble(text);
      if (!number.ok()) return number.record_or_success();
      if (sql_type == SQL_BIT) {
        if (*number == 0) return std::string("0");
        if (*number == 1) return std::string("1");
        TW_LOG(ERROR) << "ConvertFromNumericBuffer:: Invalid BIT value (must "
                         "be 0 or 1): "
                      << text;
        return inv_internal::OutOfRange();
      }
      return inv_internal::Logged(
          "ConvertFromNumericBuffer::ConvertFromArithmeticValue",
          ConvertFromArithmeticValue(*number, sql_type));
    }
    default:
      // A single number can fill one interval field only, so interval types that span several
      // fields are unsupported here.
      if (IsNumberOfIntervalField(sql_type)) {
        return NumericAsInterval(numeric, sql_type);
      }
      return Unsupported("ConvertFromNumericBuffer", sql_type);
  }
}

ParameterText ConvertFromDateBuffer(const ApplicationBuffer& buffer,
                                    SQLSMALLINT sql_type) {
  SQL_DATE_STRUCT date;
  if (!ReadStructure(buffer, &date)) {
    return odbc_internal::MakeNullPointerRecord();
  }
  // The date is checked before the target type is looked at, so an impossible date reports the
  // overflow even for a type that is not supported.
  if (!IsCalendarDate(date.year, date.month, date.day)) {
    return DatetimeOverflow("ConvertFromDateBuffer");
  }
  if (IsCharacterSqlType(sql_type) || sql_type == SQL_TYPE_DATE) {
    return FormatDateString(date);
  }
  // A date sent as a timestamp gets the time 00:00:00.
  if (sql_type == SQL_TYPE_TIMESTAMP) {
    return FormatTimestampText(MidnightOf(date));
  }
  return Unsupported("ConvertFromDateBuffer", sql_type);
}

ParameterText ConvertFromTimeBuffer(const ApplicationBuffer& buffer,
                                    SQLSMALLINT sql_type) {
  SQL_TIME_STRUCT time;
  if (!ReadStructure(buffer, &time)) {
    return odbc_internal::MakeNullPointerRecord();
  }
  // The fields are unsigned, so the upper bounds are enough. A time out of range reports 22007,
  // unlike a bad date or timestamp, which reports 22008.
  if (time.hour > 23 || time.minute > 59 || time.second > 59) {
    TW_LOG(ERROR) << "ConvertFromTimeBuffer:: " << kInvalidDatetimeFormat
                  << ": " << time.hour << ":" << time.minute << ":"
                  << time.second;
    return StatusRecord(kSqlState22007, kInvalidDatetimeFormat);
  }
  if (IsCharacterSqlType(sql_type) || sql_type == SQL_TYPE_TIME) {
    return FormatTimeText(time);
  }
  return Unsupported("ConvertFromTimeBuffer", sql_type);
}

ParameterText ConvertFromTimestampBuffer(const ApplicationBuffer& buffer,
                                         SQLSMALLINT sql_type) {
  SQL_TIMESTAMP_STRUCT timestamp;
  // The structure has a fixed size: only the target itself is needed. The
  // application's fraction counts nanoseconds, the driver's microseconds.
  if (!ReadStructure(buffer, &timestamp)) {
    return odbc_internal::MakeNullPointerRecord();
  }
  // A fraction counts nanoseconds: a billion or more is no fraction.
  if (timestamp.fraction > 999999999) {
    return DatetimeOverflow("ConvertFromTimestampBuffer");
  }
  if (!IsCalendarDate(timestamp.year, timestamp.month, timestamp.day) ||
      timestamp.hour > 23 || timestamp.minute > 59 || timestamp.second > 59) {
    return DatetimeOverflow("ConvertFromTimestampBuffer");
  }
  // Must follow the range test above, which counts in nanoseconds. The division cuts and does not
  // round: 123456789 becomes 123456.
  timestamp.fraction /= 1000;
  if (IsCharacterSqlType(sql_type) || sql_type == SQL_TYPE_TIMESTAMP ||
      sql_type == SQL_TIMESTAMP) {
    return FormatTimestampText(timestamp);
  }
  // Sent as a date, the timestamp loses its time of day; sent as a time, further down, it loses
  // its date and fraction. Neither case returns a warning.
  if (sql_type == SQL_TYPE_DATE) {
    SQL_DATE_STRUCT date{timestamp.year, timestamp.month, timestamp.day};
    return FormatDateString(date);
  }
  if (sql_type == SQL_TYPE_TIME) {
    SQL_TIME_STRUCT time{timestamp.hour, timestamp.minute, timestamp.second};
    return FormatTimeText(time);
  }
  return Unsupported("ConvertFromTimestampBuffer", sql_type);
}

ParameterText ConvertFromIntervalBuffer(const ApplicationBuffer& buffer,
                                        SQLSMALLINT sql_type) {
  SQL_INTERVAL_STRUCT interval;
  if (!ReadStructure(buffer, &interval)) {
    return odbc_internal::MakeNullPointerRecord();
  }
  if (IsCharacterSqlType(sql_type)) {
    return ConvertIntervalStructToString(interval);
  }
  switch (sql_type) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT: {
      std::uint32_t field = 0;
      // A number can stand for one field only, so the lookup may refuse the interval, and its
      // record is then returned unchanged.
      StatusRecord record = GetIntervalSingleFieldValue(interval, &field);
      if (!record.IsEmpty()) return record;
      // The sign is dropped for zero, so the text is "0" and not "-0".
      const bool negative = interval.interval_sign == SQL_TRUE && field != 0;
      return (negative ? "-" : "") + FormatUnsigned(field);
    }
    default:
      break;
  }
  if (sql_type >= SQL_INTERVAL_YEAR && sql_type <= SQL_INTERVAL_MINUTE_TO_SECOND) {
    // The kind bound has to be exactly the kind of the target; there is no conversion between
    // kinds. A YEAR structure (kind 1) sent as YEAR_TO_MONTH (107, so kind 7) is refused with that
    // target's message.
    if (IntervalKind(interval) == sql_type - 100) {
      return ConvertIntervalStructToString(interval);
    }
    const char* message = IntervalMismatchMessage(sql_type);
    if (sql_type != SQL_INTERVAL_DAY_TO_HOUR) {
      TW_LOG(ERROR) << "ConvertFromIntervalBuffer:: " << message;
    }
    return Hy000(message);
  }
  return Unsupported("ConvertFromIntervalBuffer", sql_type);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
