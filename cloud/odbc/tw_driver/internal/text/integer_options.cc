/*
 * Turns text into integers in two ways. The option parsers share one template that accepts digits
 * only and checks for overflow before each step. DoubleStrToInt collects the digits of a decimal
 * number, works out where the exponent puts the point, and cuts there, so no floating type is
 * involved. ReadLeadingInteger leaves the work to a stream with a fixed locale.
 */
#include "cloud/odbc/tw_driver/internal/text/integer_options.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <locale>
#include <sstream>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

constexpr char kNotAnInteger[] = "Input value must be an integer";
constexpr char kTooLarge[] = "Input value value is too large";

// Reports whichever fault comes first from the left: a number that overflows before a stray letter
// is too large, not a non-integer.
template <typename Int>
StatusRecordOr<Int> ParseDigits(absl::string_view text) {
  constexpr Int kMax = std::numeric_limits<Int>::max();
  Int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return StatusRecord(odbc_internal::SqlStateHY000(), kNotAnInteger);
    }
    Int digit = static_cast<Int>(c - '0');
    // Same as value * 10 + digit > kMax, but arranged so that nothing can overflow. For 32 bits
    // with value 429496729, digit 5 gives a bound of 429496729 and passes; digit 6 gives 429496728
    // and fails.
    if (value > (kMax - digit) / 10) {
      return StatusRecord(odbc_internal::SqlStateHY000(), kTooLarge);
    }
    value = static_cast<Int>(value * 10 + digit);
  }
  return value;
}

}  // namespace

StatusRecordOr<std::int64_t> ParseIntegerOption(absl::string_view text) {
  return ParseDigits<std::int64_t>(text);
}

StatusRecordOr<std::uint32_t> ParseUnsignedIntegerOption(
    absl::string_view text) {
  return ParseDigits<std::uint32_t>(text);
}

namespace {

// Shared exit for text that cannot be converted. It does not touch the caller's string, which is
// overwritten only once a conversion has succeeded.
StatusRecord NotAValidNumber(const std::string& text) {
  TW_LOG(ERROR) << "DoubleStrToInt:: Not a valid floating point value: "
                << text;
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      "Internal error: Not a valid floating point value");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

StatusRecord DoubleStrToInt(std::string* text) {
  // Returns without logging, as there is no text to show.
  if (text == nullptr) {
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Internal error: Not a valid floating point value");
  }
  // The number at the start of the text, read in decimal as a stream reads
  // a floating value (blanks, sign, digits, fraction, exponent), but kept
  // as its digits so that no value is rounded through a double.
  const std::string& in = *text;
  std::size_t i = 0;
  while (i < in.size() && std::isspace(static_cast<unsigned char>(in[i]))) ++i;
  bool negative = false;
  if (i < in.size() && (in[i] == '+' || in[i] == '-')) {
    negative = in[i] == '-';
    ++i;
  }
  std::string digits;  // integer and fraction digits, in order
  // Remembers where the decimal point stood, since `digits` drops it: "12.7" becomes "127" with 2
  // integer digits.
  std::size_t integer_digits = 0;
  bool any_digit = false;
  for (; i < in.size() && IsDigit(in[i]); ++i) {
    digits.push_back(in[i]);
    ++integer_digits;
    any_digit = true;
  }
  if (i < in.size() && in[i] == '.') {
    ++i;
    for (; i < in.size() && IsDigit(in[i]); ++i) {
      digits.push_back(in[i]);
      any_digit = true;
    }
  }
  // Catches "", "-" and ".", while ".5" and "5." pass because a digit on either side of the point
  // is enough.
  if (!any_digit) return NotAValidNumber(in);
  // An exponent counts only when digits follow its letter and sign.
  std::int64_t exponent = 0;
  if (i < in.size() && (in[i] == 'e' || in[i] == 'E')) {
    // Looks ahead with a separate index, so in "7e" or "7e+" the letter is ignored and the
    // exponent stays 0.
    std::size_t j = i + 1;
    bool exponent_negative = false;
    if (j < in.size() && (in[j] == '+' || in[j] == '-')) {
      exponent_negative = in[j] == '-';
      ++j;
    }
    if (j < in.size() && IsDigit(in[j])) {
      for (; j < in.size() && IsDigit(in[j]); ++j) {
        // Far beyond any 64-bit integer either way; stop growing.
        if (exponent < 100000) exponent = exponent * 10 + (in[j] - '0');
      }
      if (exponent_negative) exponent = -exponent;
    }
  }
  // The integer part: the digits before the decimal point once the
  // exponent has moved it; the rest is cut (toward zero).
  const std::int64_t point =
      static_cast<std::int64_t>(integer_digits) + exponent;
  std::string whole;
  // When the point lands at or before the first digit, as for "5e-1", there is no integer part and
  // the result is 0. Otherwise "125e-2" has point 3 - 2 = 1 and keeps "1".
  if (point > 0) {
    const auto kept = static_cast<std::size_t>(
        std::min<std::int64_t>(point, static_cast<std::int64_t>(digits.size())));
    whole = digits.substr(0, kept);
    // Leading zeros must go before the length checks below, or a small number written with many
    // zeros would be refused.
    const std::size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? std::string() : whole.substr(first);
    // The exponent reaches past the written digits, so zeros fill the gap: "1.5e2" has digits "15"
    // and point 3, giving "150". An empty `whole` means zero and is skipped, so "0e100000000000"
    // is still 0.
    if (!whole.empty() && point > static_cast<std::int64_t>(digits.size())) {
      // Refuses before appending, which keeps a huge exponent from building a huge string.
      if (point - static_cast<std::int64_t>(digits.size()) > 19) {
        return NotAValidNumber(in);
      }
      whole.append(static_cast<std::size_t>(
                       point - static_cast<std::int64_t>(digits.size())),
                   '0');
    }
  }
  // Nineteen digits are at most 9999999999999999999, which fits in 64 unsigned bits, so the loop
  // below cannot wrap and the exact limit can be tested afterwards.
  if (whole.size() > 19) return NotAValidNumber(in);
  std::uint64_t magnitude = 0;
  for (char c : whole) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (magnitude > limit) return NotAValidNumber(in);
  std::int64_t value = 0;
  if (negative) {
    // 2^63 has no positive signed counterpart to negate, so the minimum is given directly.
    value = magnitude == (std::uint64_t{1} << 63)
                ? std::numeric_limits<std::int64_t>::min()
                : -static_cast<std::int64_t>(magnitude);
  } else {
    value = static_cast<std::int64_t>(magnitude);
  }
  *text = std::to_string(value);
  return odbc_internal::MakeSuccessStatusRecord();
}

std::optional<std::int64_t> ReadLeadingInteger(absl::string_view text) {
  std::istringstream in{std::string(text)};
  // Replaces the global locale the stream starts with, whose digit grouping could otherwise make
  // "1,234" read as 1234 instead of 1.
  in.imbue(std::locale::classic());
  std::int64_t value = 0;
  in >> value;
  // Set both when no digits were found and when the number is out of range.
  if (in.fail()) return std::nullopt;
  return value;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
