/*
 * Turns date, time and date-time texts into ODBC structures, and date structures back into text.
 * Dates and times are read at fixed offsets through FixedField, once the length is known to
 * suffice. Date-times go through FieldScanner, which moves forward field by field and so also
 * takes one-digit fields. The time-of-day reader builds on the plain time reader and adds the
 * fraction. The readers do not consult IsCalendarDate: "2024-13-40" comes back as month 13, day
 * 40, and a caller that needs an existing day has to ask separately.
 */
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"

#include <cstdint>
#include <string>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// The fixed-position two- or four-digit field at `pos`, or -1 when a
// character there is not a digit.
int FixedField(absl::string_view text, std::size_t pos, std::size_t width) {
  // There is no bounds check here: the caller must know that `pos + width` lies within the text.
  // Digits never give a negative value, so -1 cannot be mistaken for a field.
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (!IsDecimalDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Reads fields the way a scanner reads "%Nd": blanks skipped, then one to
// `width` digits.
class FieldScanner {
 public:
  // Keeps a view, not a copy, so the characters must outlive the scanner and the views Word
  // returns.
  explicit FieldScanner(absl::string_view text) : text_(text) {}

  bool Number(std::size_t width, int* value) {
    SkipBlanksHere();
    std::size_t digits = 0;
    int v = 0;
    // The width ends a field even when more digits follow: "20240229" with width 4 gives 2024 and
    // leaves "0229". It also keeps `v` from overflowing.
    while (pos_ < text_.size() && digits < width && IsDecimalDigit(text_[pos_])) {
      v = v * 10 + (text_[pos_] - '0');
      ++pos_;
      ++digits;
    }
    // `*value` stays untouched on failure, but blanks already skipped are not given back.
    if (digits == 0) return false;
    *value = v;
    return true;
  }
  // Blanks before `c` are not skipped, so "2024 -02" fails at "-", while "2024- 02" passes because
  // the next Number skips them.
  bool Literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Blanks in the pattern match any run of blanks, also none.
  void SkipBlanksHere() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  // Up to `width` characters that are not blanks.
  absl::string_view Word(std::size_t width) {
    SkipBlanksHere();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && pos_ - start < width && !IsBlank(text_[pos_])) {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  absl::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

odbc_internal::StatusRecordOr<SQL_DATE_STRUCT> ConvertStringToDateStruct(
    absl::string_view text) {
  constexpr char kMessage[] = "Invalid date string format";
  // A failed field passes -1 down the chain, so `day` alone tells whether the whole read worked.
  // The length test must come first, as FixedField would index past the end. Characters 4 and 7
  // are not compared: "2024/03/05" reads the same.
  const int year = text.size() >= 10 ? FixedField(text, 0, 4) : -1;
  const int month = year >= 0 ? FixedField(text, 5, 2) : -1;
  const int day = month >= 0 ? FixedField(text, 8, 2) : -1;
  if (day < 0) {
    TW_LOG(ERROR) << "ConvertStringToDateStruct::Invalid date string format: "
                  << text;
    return StatusRecord(kSqlState22007, kMessage);
  }
  SQL_DATE_STRUCT date{};
  date.year = static_cast<SQLSMALLINT>(year);
  date.month = static_cast<SQLUSMALLINT>(month);
  date.day = static_cast<SQLUSMALLINT>(day);
  return date;
}

odbc_internal::StatusRecordOr<SQL_TIME_STRUCT> ConvertStringToTimeStruct(
    absl::string_view text) {
  constexpr char kMessage[] = "Invalid time string format";
  // The same chain as for dates; the last field ends at 6 + 2, hence the eight characters.
  const int hour = text.size() >= 8 ? FixedField(text, 0, 2) : -1;
  const int minute = hour >= 0 ? FixedField(text, 3, 2) : -1;
  const int second = minute >= 0 ? FixedField(text, 6, 2) : -1;
  if (second < 0) {
    TW_LOG(ERROR) << "ConvertStringToTimeStruct::Invalid time string format: "
                  << text;
    return StatusRecord(kSqlState22007, kMessage);
  }
  SQL_TIME_STRUCT time{};
  time.hour = static_cast<SQLUSMALLINT>(hour);
  time.minute = static_cast<SQLUSMALLINT>(minute);
  time.second = static_cast<SQLUSMALLINT>(second);
  return time;
}

odbc_internal::StatusRecordOr<TimeOfDay> ConvertStringToTimeOfDay(
    absl::string_view text) {
  auto time = ConvertStringToTimeStruct(text);
  if (!time.ok()) return time.record_or_success();
  TimeOfDay out{*time, 0, 0};
  if (text.size() > 8 && text[8] == '.') {
    int digits = 0;
    for (std::size_t i = 9; i < text.size() && IsDecimalDigit(text[i]); ++i) {
      if (digits == 6) break;
      out.microseconds =
          out.microseconds * 10 + static_cast<SQLUINTEGER>(text[i] - '0');
      ++digits;
    }
    // The number read so far is scaled by its missing places: ".25" gives 25, then four factors of
    // ten make 250000.
    if (digits > 0) {
      for (; digits < 6; ++digits) out.microseconds *= 10;
    }
  }
  return out;
}

odbc_internal::StatusRecordOr<SQL_TIMESTAMP_STRUCT>
ConvertStringToTimestampStruct(absl::string_view text) {
  // The scanner and `fraction` point into this copy, so it must live, unchanged, until the
  // fraction has been read.
  std::string spaced(text);
  for (char& c : spaced) {
    if (c == 'T') c = ' ';
  }
  FieldScanner scan(spaced);
  int fields[6] = {0, 0, 0, 0, 0, 0};
  int matched = 0;
  const std::size_t widths[6] = {4, 2, 2, 2, 2, 2};
  const char separators[6] = {'-', '-', ' ', ':', ':', '.'};
  absl::string_view fraction;
  for (int i = 0; i < 6; ++i) {
    if (!scan.Number(widths[i], &fields[i])) break;
    ++matched;
    if (i < 5) {
      // The run of blanks may be empty: the day stops after two digits, so "2024-02-2923:59:59"
      // still splits into 29 and 23.
      if (separators[i] == ' ') {
        scan.SkipBlanksHere();
      } else if (!scan.Literal(separators[i])) {
        break;
      }
    } else if (scan.Literal('.')) {
      fraction = scan.Word(6);
    }
  }
  // A missing separator or number ends the loop early: "2024-02-29 23:59" stops with five fields
  // matched. Once six are read, a following text that does not start with "." is ignored.
  if (matched < 6) {
    TW_LOG(ERROR) << "ConvertStringToTimestampStruct::sscanf:: String not "
                     "correctly converted to timestamp. Input: "
                  << text;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "String not correctly converted to timestamp");
  }
  std::uint32_t micros = 0;
  for (char c : fraction) {
    if (!IsDecimalDigit(c)) {
      TW_LOG(ERROR) << "ConvertStringToTimestampStruct:: Fractional part is "
                       "not a valid number. Input: "
                    << text;
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          "Fractional part is not a valid number");
    }
    micros = micros * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!fraction.empty()) {
    // Counting characters rather than looking at the value keeps leading zeros: "05" is 5 times
    // 10^4, or 50000, while "000123" stays 123.
    for (std::size_t i = fraction.size(); i < 6; ++i) micros *= 10;
  }
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(fields[0]);
  ts.month = static_cast<SQLUSMALLINT>(fields[1]);
  ts.day = static_cast<SQLUSMALLINT>(fields[2]);
  ts.hour = static_cast<SQLUSMALLINT>(fields[3]);
  ts.minute = static_cast<SQLUSMALLINT>(fields[4]);
  ts.second = static_cast<SQLUSMALLINT>(fields[5]);
  ts.fraction = micros;
  return ts;
}

void AppendDateText(const SQL_DATE_STRUCT& date, ShortText& out) {
  out.AppendZeroPadded(date.year, 4);
  out.Append('-');
  out.AppendZeroPadded(date.month, 2);
  out.Append('-');
  out.AppendZeroPadded(date.day, 2);
}

odbc_internal::StatusRecordOr<std::string> FormatDateString(
    const SQL_DATE_STRUCT& date) {
  // Builds the text in the short buffer through AppendDateText, so both forms give the same
  // characters; only the result is a std::string.
  ShortText text;
  AppendDateText(date, text);
  return std::string(text.view());
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  // The month has to be checked before it indexes `kDays`.
  if (year < 0 || month < 1 || month > 12 || day < 1) return false;
  // February gets its extra day here: 2023-02-29 compares 29 with 28 and fails, 2024-02-29
  // compares it with 29 and passes.
  return day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
