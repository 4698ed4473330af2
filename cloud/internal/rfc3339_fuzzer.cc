// Feeds arbitrary text to the RFC 3339 parser; a parsed time inside the
// clock's range must format and parse back to the same time point.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/internal/format_time_point.h"
#include "cloud/internal/parse_rfc3339.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace internal = ::korvel::cloud::internal;
  auto parsed = internal::ParseRfc3339(text);
  if (!parsed.ok()) return 0;
  using Clock = std::chrono::system_clock;
  if (*parsed == Clock::time_point::max() || *parsed == Clock::time_point::min()) {
    return 0;  // saturated: not expected to round-trip
  }
  auto again = internal::ParseRfc3339(internal::FormatRfc3339(*parsed));
  if (!again.ok() || *again != *parsed) std::abort();
  return 0;
}
