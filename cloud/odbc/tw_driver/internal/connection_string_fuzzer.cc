// Parses arbitrary connection strings. Beyond not crashing: a parsed map
// written back with quoted values parses to the same map, and the masked
// log form holds fewer copies of each secret value than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/odbc/tw_driver/internal/connection_string.h"

namespace {

using korvel::cloud::odbc_tw_driver_internal::IsSecretConnectionKey;
using korvel::cloud::odbc_tw_driver_internal::MaskConnectionStringForLog;
using korvel::cloud::odbc_tw_driver_internal::ParseConnectionString;
using korvel::cloud::odbc_tw_driver_internal::QuoteConnectionStringValue;

std::size_t CountOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = ParseConnectionString(text);
  const std::string masked = MaskConnectionStringForLog(text);
  if (!parsed.ok()) return 0;

  std::string rebuilt;
  for (const auto& pair : *parsed) {
    rebuilt += pair.first + "=" + QuoteConnectionStringValue(pair.second) + ";";
  }
  auto reparsed = ParseConnectionString(rebuilt);
  if (!reparsed.ok() || *reparsed != *parsed) std::abort();

  for (const auto& pair : *parsed) {
    const std::string& value = pair.second;
    if (!IsSecretConnectionKey(pair.first) || value.size() < 4 ||
        value.find('*') != std::string::npos) {
      continue;
    }
    std::size_t in_text = CountOccurrences(text, value);
    std::size_t in_log = CountOccurrences(masked, value);
    if (in_text > 0 ? in_log >= in_text : in_log > 0) std::abort();
  }
  return 0;
}
