/*
 * Reads the text in two stages: a strict scan from left to right yields magnitudes and one sign
 * per part, then the non-zero parts decide the common sign and the kind. The target is written
 * only after every check has passed, so a failed parse leaves it as it was. Writing goes by the
 * kind and puts the sign where the scan looks for it. Since a zero interval names no kind, callers
 * should set or clear the kind before parsing.
 */
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"

#include <cstdint>
#include <cstring>
#include <limits>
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

constexpr char kInvalidFormat[] = "Invalid interval string format";

// A strict reader of the three parts of the interval text.
class IntervalScanner {
 public:
  // The scanner keeps a view, so the characters must outlive it. The position only moves forward.
  explicit IntervalScanner(absl::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  // One or more blanks.
  bool Blanks() {
    // The result tells whether a blank was there: Scan tests it between parts, where one is
    // required, and ignores it at both ends, where blanks are optional.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    return pos_ > start;
  }
  // Nothing is consumed without a match, which makes this usable as a probe for an optional "-" or
  // ".".
  bool Literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Digits that fit 32 bits.
  bool Field(std::uint32_t* value) {
    std::uint64_t v = 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsDecimalDigit(text_[pos_])) {
      v = v * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
      // Checked after every digit, so the 64-bit value stays below 2^32 before each multiplication
      // and cannot wrap, however long the digits run. 4294967295 passes and 4294967296 fails.
      if (v > std::numeric_limits<std::uint32_t>::max()) return false;
      ++pos_;
    }
    if (pos_ == start) return false;
    *value = static_cast<std::uint32_t>(v);
    return true;
  }
  // Fraction digits scaled to nine (nanoseconds); digits past the ninth are
  // dropped.
  bool Fraction(std::uint32_t* value) {
    std::uint32_t v = 0;
    std::size_t count = 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsDecimalDigit(text_[pos_])) {
      // Nine digits reach at most 999999999, which fits 32 bits. Later digits are still consumed,
      // or the end check in Scan would refuse the text.
      if (count < 9) {
        v = v * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
        ++count;
      }
      ++pos_;
    }
    if (pos_ == start) return false;
    // Padding on the right gives the digits their place value: "5" becomes 500000000, while
    // "000000005" stays 5.
    for (; count < 9; ++count) v *= 10;
    *value = v;
    return true;
  }

 private:
  absl::string_view text_;
  std::size_t pos_ = 0;
};

// Signs are kept per part until it is known which parts are non-zero.
struct ParsedInterval {
  // Parts: 0 years-months, 1 days, 2 time.
  bool negative[3] = {false, false, false};
  std::uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0,
                second = 0, fraction = 0;
};

bool Scan(absl::string_view text, ParsedInterval* out) {
  IntervalScanner scan(text);
  scan.Blanks();
  // A sign is accepted only at the start of a part, so "0--1 5 0:0:0" fails at the month. Fields
  // are not held to calendar ranges: "0-18 0 0:0:0" is a valid 18 months.
  out->negative[0] = scan.Literal('-');
  if (!scan.Field(&out->year) || !scan.Literal('-') ||
      !scan.Field(&out->month) || !scan.Blanks()) {
    return false;
  }
  out->negative[1] = scan.Literal('-');
  if (!scan.Field(&out->day) || !scan.Blanks()) return false;
  out->negative[2] = scan.Literal('-');
  if (!scan.Field(&out->hour) || !scan.Literal(':') ||
      !scan.Field(&out->minute) || !scan.Literal(':') ||
      !scan.Field(&out->second)) {
    return false;
  }
  // Without a "." the fraction stays 0; with one, at least one digit must follow.
  if (scan.Literal('.') && !scan.Fraction(&out->fraction)) return false;
  scan.Blanks();
  return scan.AtEnd();
}

StatusRecord Fail(absl::string_view log_message, const char* message,
                  absl::string_view text) {
  TW_LOG(ERROR) << "ConvertStringToIntervalStruct::" << log_message << text;
  return StatusRecord(odbc_internal::SqlStateHY000(), message);
}

}  // namespace

int IntervalKind(const SQL_INTERVAL_STRUCT& interval) {
  static_assert(sizeof(interval.interval_type) == sizeof(std::int32_t),
                "the interval kind is a 32-bit field");
  std::int32_t kind = 0;
  std::memcpy(&kind, &interval.interval_type, sizeof(kind));
  return kind;
}

bool IsYearMonthIntervalKind(int kind) {
  return kind == SQL_IS_YEAR || kind == SQL_IS_MONTH ||
         kind == SQL_IS_YEAR_TO_MONTH;
}

bool IsDayTimeIntervalKind(int kind) {
  // The ODBC kind numbers run from 1 to 13 with YEAR_TO_MONTH at 7, inside this range, so it has
  // to be taken out again.
  return kind >= SQL_IS_DAY && kind <= SQL_IS_MINUTE_TO_SECOND &&
         !IsYearMonthIntervalKind(kind);
}

StatusRecord ConvertStringToIntervalStruct(absl::string_view text,
                                           SQL_INTERVAL_STRUCT& target) {
  // Only a text of no characters gets this message; one of blanks alone fails in the scan with the
  // format message.
  if (text.empty()) {
    TW_LOG(ERROR) << "ConvertStringToIntervalStruct::Interval string can't be "
                     "empty.";
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Interval string can't be empty.");
  }
  ParsedInterval p;
  if (!Scan(text, &p)) {
    return Fail("Invalid interval string format: ", kInvalidFormat, text);
  }
  const bool year_month = p.year != 0 || p.month != 0;
  const bool seconds = p.second != 0 || p.fraction != 0;
  const bool non_zero[3] = {year_month, p.day != 0,
                            p.hour != 0 || p.minute != 0 || seconds};
  bool any_negative = false;
  bool any_positive = false;
  for (int part = 0; part < 3; ++part) {
    // The sign of a zero part means nothing: "-0-0 5 0:0:0" is plain 5 days, not a clash of signs.
    if (!non_zero[part]) continue;
    (p.negative[part] ? any_negative : any_positive) = true;
  }
  // An ODBC interval has one sign and either year-month or day-time
  // fields: a value of both halves, or of parts with opposite signs, is a
  // valid service value that no interval structure can hold.
  if ((any_negative && any_positive) ||
      (year_month && (non_zero[1] || non_zero[2]))) {
    TW_LOG(ERROR) << "ConvertStringToIntervalStruct::No single interval kind "
                     "holds: "
                  << text;
    return StatusRecord(kSqlState22015, kIntervalFieldOverflow);
  }

  // Only the fields are cleared. The kind must survive for the all-zero case, and padding keeps
  // the caller's bytes, so a caller that compares whole structures has to zero them first.
  std::memset(&target.intval, 0, sizeof(target.intval));
  target.interval_sign = any_negative ? SQL_TRUE : SQL_FALSE;
  if (year_month) {
    target.interval_type = p.year != 0 && p.month != 0 ? SQL_IS_YEAR_TO_MONTH
                           : p.year != 0               ? SQL_IS_YEAR
                                                       : SQL_IS_MONTH;
    target.intval.year_month.year = p.year;
    target.intval.year_month.month = p.month;
    return StatusRecord();
  }
  // Day-time: the kind runs from the first to the last non-zero field.
  const bool fields[4] = {p.day != 0, p.hour != 0, p.minute != 0, seconds};
  int first = -1;
  int last = -1;
  // Zero fields in between do not split the range: "0-0 5 0:0:3" gives first 0 and last 3, hence
  // DAY_TO_SECOND with zero hours and minutes.
  for (int i = 0; i < 4; ++i) {
    if (!fields[i]) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return StatusRecord();  // all zero: kind as the caller set
  // Indexed by first and last field. As last is never below first, the entries left of the
  // diagonal are not reached and merely fill the table.
  static constexpr SQLINTERVAL kKinds[4][4] = {
      {SQL_IS_DAY, SQL_IS_DAY_TO_HOUR, SQL_IS_DAY_TO_MINUTE,
       SQL_IS_DAY_TO_SECOND},
      {SQL_IS_HOUR, SQL_IS_HOUR, SQL_IS_HOUR_TO_MINUTE, SQL_IS_HOUR_TO_SECOND},
      {SQL_IS_MINUTE, SQL_IS_MINUTE, SQL_IS_MINUTE, SQL_IS_MINUTE_TO_SECOND},
      {SQL_IS_SECOND, SQL_IS_SECOND, SQL_IS_SECOND, SQL_IS_SECOND},
  };
  target.interval_type = kKinds[first][last];
  SQL_DAY_SECOND_STRUCT& ds = target.intval.day_second;
  ds.day = p.day;
  ds.hour = p.hour;
  ds.minute = p.minute;
  ds.second = p.second;
  ds.fraction = p.fraction;
  return StatusRecord();
}

std::string ConvertIntervalStructToString(const SQL_INTERVAL_STRUCT& interval) {
  const std::string minus = interval.interval_sign == SQL_TRUE ? "-" : "";
  const SQL_YEAR_MONTH_STRUCT& ym = interval.intval.year_month;
  const SQL_DAY_SECOND_STRUCT& ds = interval.intval.day_second;
  auto n = [](SQLUINTEGER v) { return FormatUnsigned(v); };
  auto seconds = [&]() {
    std::string s = n(ds.second);
    // The zeros in front carry the value: 5 nanoseconds are written as ".000000005", whereas ".5"
    // would read back as half a second.
    if (ds.fraction != 0) absl::StrAppend(&s, ".", ZeroPadded(ds.fraction, 9));
    return s;
  };
  switch (IntervalKind(interval)) {
    case SQL_IS_YEAR:
      return absl::StrCat(minus, n(ym.year), "-0 0 0:0:0");
    case SQL_IS_MONTH:
      return absl::StrCat(minus, "0-", n(ym.month), " 0 0:0:0");
    case SQL_IS_YEAR_TO_MONTH:
      return absl::StrCat(minus, n(ym.year), "-", n(ym.month), " 0 0:0:0");
    case SQL_IS_DAY:
      return absl::StrCat("0-0 ", minus, n(ds.day), " 0:0:0");
    case SQL_IS_HOUR:
      return absl::StrCat("0-0 0 ", minus, n(ds.hour), ":0:0");
    case SQL_IS_MINUTE:
      // The sign belongs to the whole time part, so it precedes the zero hour, as in "-0:9:0";
      // before the minutes the scan would refuse it.
      return absl::StrCat("0-0 0 ", minus, "0:", n(ds.minute), ":0");
    case SQL_IS_SECOND:
      return absl::StrCat("0-0 0 ", minus, "0:0:", seconds());
    case SQL_IS_DAY_TO_HOUR:
      // Both parts repeat the sign. With only the days negated, the hours would read back as
      // positive and the parser would report 22015.
      return absl::StrCat("0-0 ", minus, n(ds.day), " ", minus, n(ds.hour),
                          ":0:0");
    case SQL_IS_DAY_TO_MINUTE:
      return absl::StrCat("0-0 ", minus, n(ds.day), " ", minus, n(ds.hour),
                          ":", n(ds.minute), ":0");
    case SQL_IS_DAY_TO_SECOND:
      return absl::StrCat("0-0 ", minus, n(ds.day), " ", minus, n(ds.hour),
                          ":", n(ds.minute), ":", seconds());
    case SQL_IS_HOUR_TO_MINUTE:
      return absl::StrCat("0-0 0 ", minus, n(ds.hour), ":", n(ds.minute),
                          ":0");
    case SQL_IS_HOUR_TO_SECOND:
      return absl::StrCat("0-0 0 ", minus, n(ds.hour), ":", n(ds.minute), ":",
                          seconds());
    case SQL_IS_MINUTE_TO_SECOND:
      return absl::StrCat("0-0 0 ", minus, "0:", n(ds.minute), ":",
                          seconds());
  }
  return "Unknown interval type";
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
