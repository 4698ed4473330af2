/*
 * Converts decimal epoch-second texts to UTC timestamp structures using integers only.
 * ParseEpochMicros gathers the digits, applies the exponent and rounds to whole microseconds in
 * 128 bits. The converter then checks the range, narrows to 64 bits and splits the total with
 * FloorDiv into days, second of day and fraction; CivilFromDays turns the days into a date. The
 * range check must precede the narrowing, and the target is written after every check has passed.
 */
#include "cloud/odbc/tw_driver/internal/conversion/epoch_time.h"

#include <algorithm>
#include <cstdint>

#include "absl/container/inlined_vector.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using Int128 = __int128;

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day is the last day of its year. For 1970-01-01 this
  // gives year 1969, era 4, year of era 369 and day of year 306; the sum is 719468, and
  // subtracting that constant makes the result 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of DaysFromCivil: day 0 becomes 719468, which leads back to era 4, year of era 369,
// day of year 306 and so 1970-01-01.
CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 is 145999, which gives year 399; without it the result would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  return {y, m, d};
}

template <typename T>
T FloorDiv(T a, T b) {
  // Integer division cuts towards zero, so a negative inexact quotient is one too high: -1 / 86400
  // is 0 and becomes -1. For a positive `b` the remainder is then never negative.
  T q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The instant `text` names, in microseconds since the epoch, rounded half
// away from zero; false when the text is not a number or the value is far
// outside any representable date.
bool ParseEpochMicros(absl::string_view text, Int128* micros) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Kept inline: a timestamp column converts one of these per cell.
  absl::InlinedVector<char, 40> digits;
  std::int64_t fraction_length = 0;
  std::size_t i = 0;
  while (i < text.size() && IsDecimalDigit(text[i])) digits.push_back(text[i++]);
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDecimalDigit(text[i])) {
      digits.push_back(text[i++]);
      ++fraction_length;
    }
  }
  // Refuses "", "." and a lone sign; ".5" and "5." both pass.
  if (digits.empty()) return false;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    const std::size_t start = i;
    while (i < text.size() && IsDecimalDigit(text[i])) {
      // Saturate: any exponent this large already leaves the date range.
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start) return false;
    if (exponent_negative) exponent = -exponent;
  }
  // The whole text must be used up, so "1.5x" and "0x10" are refused.
  if (i != text.size()) return false;

  const auto first = std::find_if(digits.begin(), digits.end(),
                                  [](char c) { return c != '0'; });
  // Zero is settled before the size limit, so a large exponent on it is not refused.
  if (first == digits.end()) {
    *micros = 0;
    return true;
  }
  // Leading zeros must go, as the size limit and `kept` below count from the first significant
  // digit.
  digits.erase(digits.begin(), first);
  const auto length = static_cast<std::int64_t>(digits.size());
  // value = digits * 10^(exponent - fraction_length); in microseconds the
  // power is six higher.
  const std::int64_t power = exponent - fraction_length + 6;
  // More than 19 integer digits of microseconds is far beyond year 9999.
  if (length + power > 19) return false;
  // At least one digit is left, so `power` is at most 18 here and the value stays below 10^19.
  // That can exceed 64 bits, hence the wider type.
  Int128 magnitude = 0;
  if (power >= 0) {
    for (char c : digits) magnitude = magnitude * 10 + (c - '0');
    for (std::int64_t p = 0; p < power; ++p) magnitude *= 10;
  } else {
    // "0.9999995" leaves the digits 9999995 and power -1, so six are kept and the dropped 5 rounds
    // 999999 up to 1000000. "0.0000005" keeps none and still rounds to 1. With `kept` below zero
    // the value is under a tenth of a microsecond and stays 0.
    const std::int64_t kept = length + power;  // may be zero or negative
    for (std::int64_t k = 0; k < kept; ++k) {
      magnitude = magnitude * 10 + (digits[static_cast<std::size_t>(k)] - '0');
    }
    // Half away from zero: the first dropped digit decides.
    if (kept >= 0 && digits[static_cast<std::size_t>(kept)] >= '5') {
      ++magnitude;
    }
  }
  *micros = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

StatusRecord ConvertUnixTimestampToTimestampStruct(
    absl::string_view text, SQL_TIMESTAMP_STRUCT& target) {
  static const Int128 kFirst =
      static_cast<Int128>(DaysFromCivil(1, 1, 1)) * kSecondsPerDay *
      kMicrosPerSecond;
  static const Int128 kEnd =
      static_cast<Int128>(DaysFromCivil(10000, 1, 1)) * kSecondsPerDay *
      kMicrosPerSecond;
  Int128 micros = 0;
  // Compares the rounded value, so "253402300799.9999995" reaches `kEnd` and is refused.
  if (!ParseEpochMicros(text, &micros) || micros < kFirst || micros >= kEnd) {
    TW_LOG(ERROR)
        << "ConvertUnixTimestampToTimestampStruct::Invalid Unix timestamp: "
        << text;
    return StatusRecord(kSqlState22007, "Invalid Unix timestamp");
  }
  const auto total = static_cast<std::int64_t>(micros);
  // For "-0.5" the total is -500000: flooring gives second -1 with fraction 500000, then day -1
  // with second of day 86399, which is 1969-12-31 23:59:59.5.
  const std::int64_t seconds = FloorDiv(total, kMicrosPerSecond);
  const std::int64_t fraction = total - seconds * kMicrosPerSecond;
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const std::int64_t second_of_day = seconds - days * kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
  target.year = static_cast<SQLSMALLINT>(date.year);
  target.month = static_cast<SQLUSMALLINT>(date.month);
  target.day = static_cast<SQLUSMALLINT>(date.day);
  target.hour = static_cast<SQLUSMALLINT>(second_of_day / 3600);
  target.minute = static_cast<SQLUSMALLINT>(second_of_day / 60 % 60);
  target.second = static_cast<SQLUSMALLINT>(second_of_day % 60);
  target.fraction = static_cast<SQLUINTEGER>(fraction);
  return StatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
