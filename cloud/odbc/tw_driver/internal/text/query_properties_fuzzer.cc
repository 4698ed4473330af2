// Parses arbitrary QueryProperties texts. Every accepted pair must have a
// non-empty key and value, and no value may hold "=", "," or ";".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/odbc/tw_driver/internal/text/query_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = korvel::cloud::odbc_tw_driver_internal::ParseQueryProperties(text);
  if (!parsed.ok()) {
    if (!parsed.record() || parsed.record()->sql_state != "HY000") std::abort();
    return 0;
  }
  for (const auto& pair : *parsed) {
    if (pair.first.empty() || pair.second.empty()) std::abort();
    if (pair.second.find_first_of("=,;") != std::string::npos) std::abort();
    if (pair.first.find_first_of(",;") != std::string::npos) std::abort();
  }
  return 0;
}
