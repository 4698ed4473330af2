// Helpers shared by the request and response printers of the logging
// decorators: the string truncation rule, credential masking and the
// request number that pairs a logged request with its response.
#ifndef KORVEL_CLOUD_INTERNAL_DEBUG_STRING_H
#define KORVEL_CLOUD_INTERNAL_DEBUG_STRING_H

#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace internal {

// What a credential's value is replaced with in logged text.
constexpr char kCensoredValue[] = "[censored]";

// A string longer than `limit` bytes (taken as an unsigned size) keeps its
// first `limit` bytes followed by "...<truncated>...".
std::string TruncateDebugString(std::string value, std::int64_t limit);
std::string TruncateDebugString(std::string value,
                                TracingOptions const& options);

// True for field, key or header names that hold credentials: access,
// refresh, id, subject and actor tokens, private keys, client secrets,
// passwords, assertions and authorization headers. Case, "-", "_" and a
// plural "s" are ignored, and a name ending in one of these counts
// ("proxy_password").
bool IsCredentialName(absl::string_view name);

// `value` unless `name` is a credential name, else the censored marker.
std::string MaskIfCredential(absl::string_view name, std::string value);

// The next number of a process-wide counter, as decimal text; the first
// call returns "1".
std::string RequestIdForLogging();

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_DEBUG_STRING_H
