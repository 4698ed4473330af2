// Fuzzes the catalog pattern matcher. The first byte picks identifier or
// pattern mode, the rest is the argument. Beyond not crashing, a name given
// as an identifier, or escaped into a pattern, must compile and match
// itself whenever it is well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/strings/ascii.h"
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace {
namespace tw = ::korvel::cloud::odbc_tw_driver_internal;

bool IsWellFormedUtf8(const std::string& text) {
  return tw::TranscodeUtf16ToUtf8(tw::TranscodeUtf8ToUtf16(text)) == text;
}

void ExpectSelfMatch(const std::string& text, SQLULEN flag,
                     const std::string& name) {
  auto matcher = tw::MakeSearchPatternMatcher(text, flag);
  if (!matcher.ok() || !RE2::FullMatch(name, **matcher)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 512) return 0;
  const SQLULEN flag = data[0] & 1 ? SQL_TRUE : SQL_FALSE;
  const std::string argument(reinterpret_cast<const char*>(data + 1), size - 1);
  auto matcher = tw::MakeSearchPatternMatcher(argument, flag);
  if (matcher.ok()) RE2::PartialMatch(argument, **matcher);
  if (IsWellFormedUtf8(argument)) {
    ExpectSelfMatch(tw::EscapeSearchPattern(argument), SQL_FALSE, argument);
    const std::string trimmed(absl::StripTrailingAsciiWhitespace(argument));
    ExpectSelfMatch(argument, SQL_TRUE, trimmed);
  }
  return 0;
}
