// Parses RFC 3339 time stamps ("2024-01-02T03:04:05.123Z",
// "2024-01-02t03:04:05+01:00") into system-clock time points, independent of
// the process's locale. Fractional digits finer than the clock's nanosecond
// tick are dropped; times beyond the clock's range saturate.
#ifndef KORVEL_CLOUD_INTERNAL_PARSE_RFC3339_H
#define KORVEL_CLOUD_INTERNAL_PARSE_RFC3339_H

#include <chrono>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// INVALID_ARGUMENT for anything that is not a complete RFC 3339 time stamp.
StatusOr<std::chrono::system_clock::time_point> ParseRfc3339(
    absl::string_view timestamp);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_PARSE_RFC3339_H
