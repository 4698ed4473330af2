/*
 * Converts text to a 64-bit integer by stripping white space and reading the sign by hand, then
 * leaving digits and range to `std::from_chars`.
 */
#include "cloud/internal/parse_decimal.h"

#include <charconv>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

std::optional<std::int64_t> ParseDecimalInt64(absl::string_view text) {
  while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A digit must follow the sign directly. `from_chars` takes a minus itself, so without this
  // check "+-5" would parse as -5.
  if (text.empty() || text.front() < '0' || text.front() > '9') {
    return std::nullopt;
  }
  // Parse with the sign attached so that the most negative value fits.
  std::string digits = negative ? "-" : "";
  digits.append(text.data(), text.size());
  std::int64_t value = 0;
  auto const* end = digits.data() + digits.size();
  auto result = std::from_chars(digits.data(), end, value, 10);
  // Overflow shows in `ec`; a `ptr` short of the end means trailing text, as in "12x".
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
