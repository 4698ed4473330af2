/*
 * Reads integers from text in two ways. The strict parsers accept decimal digits alone and tell a
 * bad character from a number that is too large. The lenient ones use stream extraction, which
 * skips leading blanks, takes a sign and ignores whatever follows the number.
 */
#include "cloud/odbc/tw_driver/internal/integer_options.h"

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

// A sign or a blank is refused like any other non-digit. Empty text gives 0, as the loop never
// runs.
template <typename Int>
StatusRecordOr<Int> ParseDigits(absl::string_view text) {
  constexpr Int kMax = std::numeric_limits<Int>::max();
  Int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return StatusRecord(odbc_internal::SqlStateHY000(), kNotAnInteger);
    }
    Int digit = static_cast<Int>(c - '0');
    // Tested before multiplying, so the arithmetic cannot overflow. For 32 bits with `value` at
    // 429496729, digit 5 passes and gives 4294967295, while digit 6 lowers the limit to 429496728
    // and is refused.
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

StatusRecord DoubleStrToInt(std::string* text) {
  if (text == nullptr) {
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Internal error: Not a valid floating point value");
  }
  // Extraction stops at the decimal point, so the fraction is cut, not rounded: "12.9" becomes
  // "12".
  std::istringstream in(*text);
  in.imbue(std::locale::classic());
  std::int64_t value = 0;
  in >> value;
  // Also set when the number does not fit 64 bits. The text is left as it was.
  if (in.fail()) {
    TW_LOG(ERROR) << "DoubleStrToInt:: Not a valid floating point value: "
                  << *text;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Internal error: Not a valid floating point value");
  }
  std::ostringstream out;
  // Keeps a global locale from putting group separators into the digits.
  out.imbue(std::locale::classic());
  out << value;
  *text = out.str();
  return odbc_internal::MakeSuccessStatusRecord();
}

// "42abc" gives 42; text with no leading number, or one out of range, gives nullopt.
std::optional<std::int64_t> ReadLeadingInteger(absl::string_view text) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  std::int64_t value = 0;
  in >> value;
  if (in.fail()) return std::nullopt;
  return value;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
