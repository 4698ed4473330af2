// UTC text forms of system-clock time points. Independent of the process's
// locale and time zone.
#ifndef KORVEL_CLOUD_INTERNAL_FORMAT_TIME_POINT_H
#define KORVEL_CLOUD_INTERNAL_FORMAT_TIME_POINT_H

#include <chrono>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {

// RFC 3339 with a "Z" zone and only as many fractional digits as the value
// needs, for example "2024-01-02T03:04:05.5Z" or "2024-01-02T03:04:05Z".
std::string FormatRfc3339(std::chrono::system_clock::time_point tp);

// The date and time of AWS request signing, "20240102T030405Z".
std::string FormatV4SignedUrlTimestamp(std::chrono::system_clock::time_point tp);

// The date of AWS request signing scopes, "20240102".
std::string FormatV4SignedUrlScope(std::chrono::system_clock::time_point tp);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_FORMAT_TIME_POINT_H
