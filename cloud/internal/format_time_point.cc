/*
 * Renders time points as text through one helper that fixes the zone to UTC, which is what makes
 * the literal "Z" in the formats true.
 */
#include "cloud/internal/format_time_point.h"

#include "absl/time/time.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

std::string FormatUtc(char const* format,
                      std::chrono::system_clock::time_point tp) {
  return absl::FormatTime(format, absl::FromChrono(tp), absl::UTCTimeZone());
}

}  // namespace

std::string FormatRfc3339(std::chrono::system_clock::time_point tp) {
  // `%E*S` prints the fraction without trailing zeros, and no decimal point for whole seconds.
  return FormatUtc("%E4Y-%m-%dT%H:%M:%E*SZ", tp);
}

std::string FormatV4SignedUrlTimestamp(std::chrono::system_clock::time_point tp) {
  // Plain `%S` drops fractions: 03:04:05.9 gives "030405".
  return FormatUtc("%E4Y%m%dT%H%M%SZ", tp);
}

std::string FormatV4SignedUrlScope(std::chrono::system_clock::time_point tp) {
  return FormatUtc("%E4Y%m%d", tp);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
