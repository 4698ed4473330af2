/*
 * Turns the setting's text into a row threshold, falling back to the default with a refusal
 * message for text it cannot use.
 */
#include "cloud/odbc/tw_driver/internal/storage_read/large_results_min_rows.h"

#include "absl/strings/ascii.h"
#include "absl/strings/numbers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

std::int64_t ParseLargeResultsMinRows(const std::string& text,
                                      std::string& refusal) {
  if (text.empty()) return kDefaultLargeResultsMinRows;
  const auto trimmed = absl::StripAsciiWhitespace(text);
  std::int64_t value = 0;
  // SimpleAtoi alone would accept a sign, so the digit check is what refuses "+5". "0" fails on
  // value > 0, 9223372036854775808 on overflow, and blanks alone are refused, unlike empty text.
  const bool digits = !trimmed.empty() &&
                      trimmed.find_first_not_of("0123456789") == absl::string_view::npos;
  if (digits && absl::SimpleAtoi(trimmed, &value) && value > 0) return value;
  refusal = "LargeResultsMinRows must be a positive whole number, but its value is \"" +
            text + "\"; valid values: a whole number from 1 to 9223372036854775807 "
            "(default 100000)";
  return kDefaultLargeResultsMinRows;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
