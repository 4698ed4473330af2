/*
 * Reads doubles, 64-bit integers and plain decimals from text and writes numbers back as text,
 * without any shared state. A parser succeeds only when it has consumed its whole input, so
 * trailing characters make the text invalid instead of being ignored. The integer parsers share
 * one template and touch the caller's value only on success, while the double parser returns
 * outcome and value together. The formatters fill a stack buffer and copy out the part that was
 * used.
 */
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"

#include <charconv>
#include <system_error>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// std::from_chars skips no blanks and takes no "+", so " 5" and "+5" are both kInvalid; callers
// strip such prefixes first.
template <typename T>
NumberParse ParseWholeInteger(absl::string_view digits, T* value) {
  if (digits.empty()) return NumberParse::kInvalid;
  const char* first = digits.data();
  const char* last = digits.data() + digits.size();
  T parsed{};
  const auto result = std::from_chars(first, last, parsed, 10);
  if (result.ec == std::errc::result_out_of_range) {
    return NumberParse::kOutOfRange;
  }
  if (result.ec != std::errc() || result.ptr != last) {
    return NumberParse::kInvalid;
  }
  *value = parsed;
  return NumberParse::kOk;
}

}  // namespace

// A fixed list instead of std::isspace, whose answer depends on the C locale.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

absl::string_view SkipBlanks(absl::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

ParsedDouble ParseWholeDouble(absl::string_view text) {
  ParsedDouble out;
  text = SkipBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // std::from_chars takes no sign but "-"; a second "+" is not a number.
  if (text.empty() || text.front() == '+') return out;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  double value = 0;
  const auto result =
      std::from_chars(first, last, value, std::chars_format::general);
  // Comes before the range check, so "1e999x" is kInvalid and only a complete number such as
  // "1e999" is kOutOfRange. In that case the returned value stays 0.
  if (result.ptr != last) return out;
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small in magnitude for a double.
    out.outcome = NumberParse::kOutOfRange;
    return out;
  }
  if (result.ec != std::errc()) return out;
  out.outcome = NumberParse::kOk;
  out.value = value;
  return out;
}

NumberParse ParseInt64(absl::string_view digits, std::int64_t* value) {
  return ParseWholeInteger(digits, value);
}

NumberParse ParseUint64(absl::string_view digits, std::uint64_t* value) {
  if (!digits.empty() && digits.front() == '-') return NumberParse::kInvalid;
  return ParseWholeInteger(digits, value);
}

// "-12.50" gives negative, "12" and "50"; "5." and ".5" pass with one side empty. The two views
// point into the caller's text, which must outlive the result.
std::optional<PlainDecimal> ParsePlainDecimal(absl::string_view text) {
  text = SkipBlanks(text);
  PlainDecimal out;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    out.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  while (i < text.size() && IsDecimalDigit(text[i])) ++i;
  out.integer_digits = text.substr(0, i);
  if (i < text.size() && text[i] == '.') {
    const std::size_t start = ++i;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i;
    out.fraction_digits = text.substr(start, i - start);
  }
  // Anything left over, such as the exponent in "1e5" or a blank at the end, refuses the text.
  if (i != text.size()) return std::nullopt;
  if (out.integer_digits.empty() && out.fraction_digits.empty()) {
    return std::nullopt;
  }
  return out;
}

std::string FormatShortestDouble(double value) {
  // The longest shortest form of a double, such as "-1.7976931348623157e+308", has 24 characters,
  // so to_chars cannot run out of room and its error code is not looked at.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string FormatInteger(std::int64_t value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string FormatUnsigned(std::uint64_t value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string FormatUnsigned128(unsigned __int128 value) {
  // The loop below writes no digit for zero.
  if (value == 0) return "0";
  // The largest 128-bit value has 39 digits. They come out lowest first, so the buffer is filled
  // from its end.
  char buffer[48];
  char* p = buffer + sizeof(buffer);
  while (value != 0) {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  return std::string(p, buffer + sizeof(buffer));
}

// -5 at width 3 gives "-005", and a number with more digits than the width is kept whole. Padding
// the magnitude before the sign goes on keeps the zeros behind the "-".
std::string ZeroPadded(std::int64_t value, int width) {
  const bool negative = value < 0;
  // The magnitude of the most negative value still fits an unsigned.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value)
               : static_cast<std::uint64_t>(value);
  std::string digits = FormatUnsigned(magnitude);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return negative ? "-" + digits : digits;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
