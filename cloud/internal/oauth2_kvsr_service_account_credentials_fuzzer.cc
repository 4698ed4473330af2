// Feeds any bytes to the KVSR key parser and the exchange-answer parser.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/internal/oauth2_kvsr_service_account_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  (void)korvel::cloud::oauth2_internal::ParseKVSRServiceAccountCredentials(
      text, "fuzz");
  (void)korvel::cloud::oauth2_internal::ParseKVSRRefreshResponseBody(
      text, std::chrono::system_clock::time_point{});
  return 0;
}
