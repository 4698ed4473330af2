// STRING cells (UTF-8 text) to every C type: as text, or parsed as a
// number, a date, a time, a timestamp or an interval.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_kinds.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/conversion/text_writers.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Prefix for the log lines written here, also handed to the shared helpers that take a converter
// name, so that their messages point back to this converter.
constexpr char kName[] = "ConvertFromStringDSValue";

// Reads the fields of one interval kind's text form: numbers (digits only,
// at most 32 bits) separated by the given characters, blanks allowed before
// each number, an optional "." and fraction after the seconds, anything
// after the last field ignored.
class IntervalFieldReader {
 public:
  // The reader keeps a view, not a copy, so the characters behind the text must outlive it. Calls
  // must follow the order of the fields in the text, since each successful read moves one shared
  // position forward.
  explicit IntervalFieldReader(absl::string_view text) : text_(text) {}
  bool Number(std::uint32_t* value) {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    // Held in 64 bits so that the limit test below can see an overflow: before each step v is at
    // most 4294967295, and ten times that plus 9 still fits.
    std::uint64_t v = 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsDecimalDigit(text_[pos_])) {
      v = v * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
      if (v > std::numeric_limits<std::uint32_t>::max()) return false;
      ++pos_;
    }
    // No digit at the position means no number, so an empty text, a sign or a letter fails here,
    // and the caller's value stays as it was.
    if (pos_ == start) return false;
    *value = static_cast<std::uint32_t>(v);
    return true;
  }
  // A blank stands for a run of one or more blanks. Another character must match exactly once and
  // at once, so "3 :4" fails on ':' while "3: 4" passes, because Number skips the blanks after it.
  bool Separator(char c) {
    if (c == ' ') {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      return pos_ > start;
    }
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Nanoseconds of an optional ".digits" (digits past the ninth dropped).
  std::uint32_t Fraction() {
    if (pos_ >= text_.size() || text_[pos_] != '.') return 0;
    ++pos_;
    std::uint32_t v = 0;
    int count = 0;
    while (pos_ < text_.size() && IsDecimalDigit(text_[pos_])) {
      // Nine digits are at most 999999999, which fits 32 bits. Later digits are stepped over
      // without being added, so the value is cut, not rounded.
      if (count < 9) {
        v = v * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
        ++count;
      }
      ++pos_;
    }
    // Scales what was read to nanoseconds: ".25" gives v = 25 with count 2, and seven more factors
    // of ten make it 250000000. A lone "." stays 0.
    for (; count < 9; ++count) v *= 10;
    return v;
  }

 private:
  absl::string_view text_;
  std::size_t pos_ = 0;
};

// Gives the name used in the log. The kind indexes the table directly and kinds start at 1, hence
// the empty first entry; the argument must lie between 0 and 13.
const char* IntervalCTypeName(int kind) {
  static constexpr const char* kNames[] = {
      "",
      "SQL_C_INTERVAL_YEAR",
      "SQL_C_INTERVAL_MONTH",
      "SQL_C_INTERVAL_DAY",
      "SQL_C_INTERVAL_HOUR",
      "SQL_C_INTERVAL_MINUTE",
      "SQL_C_INTERVAL_SECOND",
      "SQL_C_INTERVAL_YEAR_TO_MONTH",
      "SQL_C_INTERVAL_DAY_TO_HOUR",
      "SQL_C_INTERVAL_DAY_TO_MINUTE",
      "SQL_C_INTERVAL_DAY_TO_SECOND",
      "SQL_C_INTERVAL_HOUR_TO_MINUTE",
      "SQL_C_INTERVAL_HOUR_TO_SECOND",
      "SQL_C_INTERVAL_MINUTE_TO_SECOND",
  };
  return kNames[kind];
}

// Parses by table: the C type picks a form, and the form says which fields to read and what must
// stand between them. For DAY_TO_SECOND, "3 4:5:6.25" reads day 3, hour 4, minute 5, second 6,
// then the fraction 250000000. On a format error nothing is written to the buffer.
StatusRecord ToInterval(absl::string_view text,
                        const ApplicationBuffer& buffer) {
  // Interval C types are numbered 100 above their interval kind, so SQL_C_INTERVAL_YEAR becomes 1.
  // The result indexes the form table unchecked, so the caller must have established that this is
  // an interval type.
  const int kind = buffer.c_type - 100;
  // The fields each kind's text holds, in order: year, month, day, hour,
  // minute, second (indices 0 to 5), and the separators before each.
  struct Form {
    int fields[4];
    int count;
    char separators[4];
  };
  // The rows must stay in the numeric order of the interval kinds. A separator belongs to the
  // field at the same index, so the first one in each row is a 0 that is not read.
  static constexpr Form kForms[14] = {
      {{0}, 0, {0}},
      {{0}, 1, {0}},                                // YEAR
      {{1}, 1, {0}},                                // MONTH
      {{2}, 1, {0}},                                // DAY
      {{3}, 1, {0}},                                // HOUR
      {{4}, 1, {0}},                                // MINUTE
      {{5}, 1, {0}},                                // SECOND
      {{0, 1}, 2, {0, '-'}},                        // YEAR_TO_MONTH
      {{2, 3}, 2, {0, ' '}},                        // DAY_TO_HOUR
      {{2, 3, 4}, 3, {0, ' ', ':'}},                // DAY_TO_MINUTE
      {{2, 3, 4, 5}, 4, {0, ' ', ':', ':'}},        // DAY_TO_SECOND
      {{3, 4}, 2, {0, ':'}},                        // HOUR_TO_MINUTE
      {{3, 4, 5}, 3, {0, ':', ':'}},                // HOUR_TO_SECOND
      {{4, 5}, 2, {0, ':'}},                        // MINUTE_TO_SECOND
  };
  const Form& form = kForms[kind];
  absl::string_view body = SkipBlanks(text);
  // One minus sign applies to the whole interval and is taken off here, because the field reader
  // accepts digits only. A plus sign is not accepted.
  const bool negative = !body.empty() && body.front() == '-';
  if (negative) body.remove_prefix(1);
  IntervalFieldReader reader(body);
  // Starts at zero so that fields outside the form are delivered as 0: for HOUR_TO_MINUTE, the day
  // and the second.
  std::uint32_t values[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < form.count; ++i) {
    // The separator has to be consumed before the number behind it, and the || keeps that order. A
    // missing field fails as well: "5" as YEAR_TO_MONTH reads the year and then finds no '-'.
    if ((i > 0 && !reader.Separator(form.separators[i])) ||
        !reader.Number(&values[form.fields[i]])) {
      TW_LOG(ERROR) << kName << "::sscanf:: Invalid interval format for "
                    << IntervalCTypeName(kind) << ": " << text;
      return StatusRecord(odbc_internal::SqlState22003(),
                          "Invalid interval format");
    }
  }
  // A fraction is read only when the last field is the second. For other kinds a "." after the
  // last field is trailing text and is ignored.
  const bool has_seconds = form.fields[form.count - 1] == 5;
  SQL_INTERVAL_STRUCT v = MakeSingleFieldInterval(kind, negative, 0);
  // The two field groups share storage in a union, so just the group that belongs to the kind may
  // be filled; writing both would overwrite one with the other.
  if (IsYearMonthIntervalKind(kind)) {
    v.intval.year_month.year = values[0];
    v.intval.year_month.month = values[1];
  } else {
    SQL_DAY_SECOND_STRUCT& ds = v.intval.day_second;
    ds.day = values[2];
    ds.hour = values[3];
    ds.minute = values[4];
    ds.second = values[5];
    ds.fraction = has_seconds ? reader.Fraction() : 0;
  }
  WriteInterval(v, buffer);
  return StatusRecord();
}

// An integer, a separator, an integer, a separator, an integer; anything
// after the third ignored.
bool ReadTriple(absl::string_view text, char separator, std::int64_t out[3]) {
  text = SkipBlanks(text);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != separator) return false;
      text.remove_prefix(1);
    }
    text = SkipBlanks(text);
    std::size_t n = 0;
    // A sign is part of the number here, so "2024--3-05" does parse, with a month of -3. Callers
    // therefore have to check the range of what they get.
    if (n < text.size() && (text[n] == '-' || text[n] == '+')) ++n;
    // The digit scan stops at 12 characters, sign included, which keeps the value far inside 64
    // bits. In the first two fields a longer run leaves digits where the separator is expected,
    // and the read fails there.
    const std::size_t digits_start = n;
    while (n < text.size() && IsDecimalDigit(text[n]) && n < 12) ++n;
    if (n == digits_start) return false;
    // A leading plus is left out of the substring to be parsed, while a minus stays in it, so the
    // length shrinks by one only for the plus.
    const bool plus = text.front() == '+';
    if (ParseInt64(text.substr(plus ? 1 : 0, n - (plus ? 1 : 0)), &out[i]) !=
        NumberParse::kOk) {
      return false;
    }
    text.remove_prefix(n);
  }
  return true;
}

// Range test to run before narrowing to a 16-bit field: signed for the year, unsigned for the
// month and the day.
bool Fits16(std::int64_t v, bool is_signed) {
  return is_signed ? v >= -32768 && v <= 32767 : v >= 0 && v <= 65535;
}

// Text that names no date, time or timestamp is, as ODBC has it, an
// invalid character value for the cast.
StatusRecord NotADatetime(const char* what, absl::string_view text) {
  // The same word names the expected form in the log and in the returned message. The cell's text
  // goes to the log but not into the record.
  TW_LOG(ERROR) << kName << ":: Invalid " << what << " format: " << text;
  return StatusRecord(kSqlState22018,
                      absl::StrCat(kInvalidCharacterValue, ": not a ", what));
}

// Seconds end at 59, so a leap second written as 60 is refused.
bool IsTimeOfDay(std::int64_t hour, std::int64_t minute, std::int64_t second) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
         second >= 0 && second <= 59;
}

StatusRecord ToDate(absl::string_view text, const ApplicationBuffer& buffer) {
  std::int64_t f[3];
  // The range tests come first in the || chain, so that the casts to int for the calendar test
  // cannot change a value. The calendar test then refuses days that do not exist, such as
  // 2023-02-29.
  if (!ReadTriple(text, '-', f) || !Fits16(f[0], true) || !Fits16(f[1], false) ||
      !Fits16(f[2], false) ||
      !IsCalendarDate(static_cast<int>(f[0]), static_cast<int>(f[1]),
                      static_cast<int>(f[2]))) {
    return NotADatetime("date", text);
  }
  WriteObject(SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(f[0]),
                              static_cast<SQLUSMALLINT>(f[1]),
                              static_cast<SQLUSMALLINT>(f[2])},
              buffer);
  return StatusRecord();
}

StatusRecord ToTime(absl::string_view text, const ApplicationBuffer& buffer) {
  std::int64_t f[3];
  // The time-of-day test bounds each field to two digits, so the casts below need no separate
  // 16-bit check. As text after the third number is ignored, "07:08:09.5" gives 07:08:09.
  if (!ReadTriple(text, ':', f) || !IsTimeOfDay(f[0], f[1], f[2])) {
    return NotADatetime("time", text);
  }
  WriteObject(SQL_TIME_STRUCT{static_cast<SQLUSMALLINT>(f[0]),
                              static_cast<SQLUSMALLINT>(f[1]),
                              static_cast<SQLUSMALLINT>(f[2])},
              buffer);
  return StatusRecord();
}

// "YYYY-MM-DD hh:mm:ss" ("T" may stand for the blank) with an optional
// "." and fraction, delivered in nanoseconds.
StatusRecord ToTimestamp(absl::string_view text,
                         const ApplicationBuffer& buffer) {
  // Reads exactly width digits at a fixed position, with no sign or blank allowed. It does not
  // test the length itself, so it may run only after the shape test has proved that 19 characters
  // are there.
  auto field = [&](std::size_t pos, std::size_t width, int* value) {
    int v = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
      if (!IsDecimalDigit(text[i])) return false;
      v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
  };
  int f[6] = {0, 0, 0, 0, 0, 0};
  // The length test must stay first, because the later ones index up to position 16 and the fields
  // reach position 18. Unlike ToDate, leading blanks are not skipped, and months or days of one
  // digit do not match the shape.
  const bool shaped = text.size() >= 19 && (text[10] == ' ' || text[10] == 'T') &&
                      text[4] == '-' && text[7] == '-' && text[13] == ':' &&
                      text[16] == ':';
  if (!shaped || !field(0, 4, &f[0]) || !field(5, 2, &f[1]) ||
      !field(8, 2, &f[2]) || !field(11, 2, &f[3]) || !field(14, 2, &f[4]) ||
      !field(17, 2, &f[5]) || !IsCalendarDate(f[0], f[1], f[2]) ||
      !IsTimeOfDay(f[3], f[4], f[5])) {
    return NotADatetime("timestamp", text);
  }
  std::uint32_t nanos = 0;
  // A "." counts only with at least one character after it. Other text from position 19 on is
  // ignored, not refused.
  if (text.size() > 20 && text[19] == '.') {
    int count = 0;
    for (std::size_t i = 20; i < text.size() && IsDecimalDigit(text[i]); ++i) {
      if (count < 9) {
        nanos = nanos * 10 + static_cast<std::uint32_t>(text[i] - '0');
        ++count;
      }
    }
    // Pads to nine digits, so ".123" becomes 123000000. If no digit followed the point, nanos is
    // still 0 and needs no scaling.
    if (count > 0) {
      for (; count < 9; ++count) nanos *= 10;
    }
  }
  WriteObject(SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(f[0]),
                                   static_cast<SQLUSMALLINT>(f[1]),
                                   static_cast<SQLUSMALLINT>(f[2]),
                                   static_cast<SQLUSMALLINT>(f[3]),
                                   static_cast<SQLUSMALLINT>(f[4]),
                                   static_cast<SQLUSMALLINT>(f[5]), nanos},
              buffer);
  return StatusRecord();
}

// Lets the unsigned conversions refuse a negative text before any parsing, with a message of their
// own instead of the general range message.
bool StartsNegative(absl::string_view text) {
  text = SkipBlanks(text);
  return !text.empty() && text.front() == '-';
}

StatusRecord NegativeUnsigned(absl::string_view which, absl::string_view text) {
  TW_LOG(ERROR) << kName
                << "::stoull:: Negative value cannot be stored in unsigned "
                << which << ": " << text;
  return StatusRecord(odbc_internal::SqlState22003(),
                      "Negative value cannot be stored in unsigned type");
}

// Stores x as T and logs whatever record comes back. A record does not have to mean failure:
// "42.9" as a 32-bit integer stores 42 and returns the truncation state 01S07.
template <typename T>
StatusRecord Checked(double x, const ApplicationBuffer& buffer) {
  StatusRecord record = StoreCheckedNumber<T>(x, buffer);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << kName << "::CheckLimitsArithmetic:: " << record.message;
  }
  return record;
}

StatusRecord ToWide(absl::string_view text, const ApplicationBuffer& buffer) {
  // Unlike the numeric and date conversions, wide text treats a null target as an error. The
  // target is tested before the length, so a buffer with both problems reports the null.
  if (buffer.target == nullptr) {
    TW_LOG(ERROR) << kName << "::SQL_C_WCHAR: Destination buffer is null";
    return StatusRecord(odbc_internal::SqlStateHY090(), kDestinationNull);
  }
  if (buffer.buffer_length < 0) {
    TW_LOG(ERROR) << kName << "::SQL_C_WCHAR: Buffer length is negative";
    return StatusRecord(odbc_internal::SqlStateHY090(), kBufferNegative);
  }
  if (IsAsciiText(text)) {
    // One UTF-16 unit per byte: widened in place.
    absl::string_view units = text;
    // One trailing zero is taken as a terminator and not as data, so "ab" plus a zero byte reports
    // 4 bytes. Zeros further inside are kept.
    if (!units.empty() && units.back() == 0) units.remove_suffix(1);
    return WriteAsciiAsWide(units, 0, buffer);
  }
  auto wide = Utf8ToUtf16(text);
  if (!wide.ok()) {
    TW_LOG(ERROR) << kName << "::Utf8ToUtf16:: "
                  << wide.record_or_success().message;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "SQL_C_WCHAR Conversion Failed");
  }
  std::u16string_view units = *wide;
  // The same trailing-zero rule as on the ASCII path, so that the reported length does not depend
  // on which path the text took.
  if (!units.empty() && units.back() == 0) units.remove_suffix(1);
  return WriteCuttableWideText(units, buffer);
}

// The text's bytes, then a zero byte when there is room; cut with "01004"
// and the full length when the buffer is smaller than the text.
}  // namespace

// Picks the conversion by C type. Text, intervals, dates, times, binary and the tiny integers work
// on the text directly; the remaining types first have to read as a number.
StatusRecord ConvertFromStringDSValue(const DSCell& cell,
                                      const ApplicationBuffer& buffer) {
  const absl::string_view text = cell.text();
  const SQLSMALLINT c_type = buffer.c_type;
  if (c_type == SQL_C_CHAR) return WriteTextToApplicationBuffer(text, buffer);
  if (c_type == SQL_C_WCHAR) return ToWide(text, buffer);
  // With no target the call succeeds and the text is not even parsed. This has to come after the
  // two character types, which deal with a null target themselves.
  if (buffer.target == nullptr) return StatusRecord();
  if (IsIntervalCType(c_type)) return ToInterval(text, buffer);
  switch (c_type) {
    case SQL_C_TYPE_DATE:
      return ToDate(text, buffer);
    case SQL_C_TYPE_TIME:
      return ToTime(text, buffer);
    case SQL_C_TYPE_TIMESTAMP:
      return ToTimestamp(text, buffer);
    case SQL_C_BINARY:
      return WriteTextAsBinary(kName, text, buffer);
    case SQL_C_UTINYINT:
      if (StartsNegative(text)) return NegativeUnsigned("tinyint", text);
      return StoreIntegerFromText<std::uint8_t>(text, buffer, kName);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      return StoreIntegerFromText<std::int8_t>(text, buffer, kName);
    default:
      break;
  }
  // Gate for the types not handled above: text that is no number returns its error here, before
  // the second switch. That holds for unsupported types too, so these report "unsupported" only
  // when the text is a number.
  auto parsed = ReadNumberText(text, kName);
  if (!parsed.ok()) return parsed.record_or_success();
  const double x = *parsed;
  switch (c_type) {
    case SQL_C_NUMERIC: {
      SQL_NUMERIC_STRUCT numeric;
      // Works from the text again and not from x, because a double cannot hold the digits a
      // numeric structure can.
      StatusRecord record = GetNumericDetailsFromStr(text, numeric);
      // Just these two states mean that there is no usable value. With any other record the
      // structure is still written, and the record goes back to the caller with it.
      if (record.sql_state == odbc_internal::SqlState22003() ||
          record.sql_state == kSqlState22018) {
        TW_LOG(ERROR) << kName << "::GetNumericDetailsFromStr:: "
                      << record.message;
        return record;
      }
      WriteObject(numeric, buffer);
      return record;
    }
    // Going through a double is exact for integers up to 32 bits, since a double holds 53 bits of
    // precision.
    case SQL_C_LONG:
    case SQL_C_SLONG:
      return Checked<std::int32_t>(x, buffer);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      return Checked<std::int16_t>(x, buffer);
    case SQL_C_USHORT:
      return Checked<std::uint16_t>(x, buffer);
    case SQL_C_ULONG:
      return Checked<std::uint32_t>(x, buffer);
    case SQL_C_FLOAT:
      return Checked<float>(x, buffer);
    case SQL_C_DOUBLE:
      WriteObject(x, buffer);
      return StatusRecord();
    // The 64-bit integers are read from the text again: as a double, 9223372036854775807 would
    // round up to 9223372036854775808 and no longer fit.
    case SQL_C_SBIGINT:
      return StoreIntegerFromText<std::int64_t>(text, buffer, kName);
    case SQL_C_UBIGINT:
      if (StartsNegative(text)) return NegativeUnsigned("bigint", text);
      return StoreIntegerFromText<std::uint64_t>(text, buffer, kName);
    case SQL_C_BIT:
      // The number has to equal 0 or 1 exactly: "1.0" is accepted, while "0.5" is out of range and
      // not truncated.
      if (x != 0 && x != 1) {
        TW_LOG(ERROR) << kName << "::Numeric value out of range for BIT type";
        return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
      }
      WriteObject(static_cast<unsigned char>(x == 1 ? 1 : 0), buffer);
      return StatusRecord();
    default:
      return UnsupportedCType(kName, c_type, /*warning=*/true);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
