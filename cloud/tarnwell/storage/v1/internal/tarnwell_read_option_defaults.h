// The defaults of the storage read connection's options.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_OPTION_DEFAULTS_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_OPTION_DEFAULTS_H

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

inline constexpr char kTarnwellReadEndpointVariable[] =
    "KORVEL_CLOUD_CPP_TARNWELL_READ_ENDPOINT";
inline constexpr char kTarnwellReadAuthorityVariable[] =
    "KORVEL_CLOUD_CPP_TARNWELL_READ_AUTHORITY";
// Test-only shortenings of a row stream's stall time-out and of the retry
// time of the default retry policy, in milliseconds, so that a test of a
// stalled stream through the whole driver need not wait minutes. A value
// that is not a whole number from 1 to the default is ignored: they can
// only shorten.
inline constexpr char kTarnwellReadTestStallTimeoutVariable[] =
    "KORVEL_CLOUD_CPP_TARNWELL_READ_TEST_STALL_TIMEOUT_MS";
inline constexpr char kTarnwellReadTestRetryTimeVariable[] =
    "KORVEL_CLOUD_CPP_TARNWELL_READ_TEST_RETRY_TIME_MS";

// The common options (endpoint and authority from their variables, else
// the caller's, else the storage host of the universe domain; a URI-written
// endpoint or authority reduced to "host:port"), the gRPC defaults, and the
// default policies where the caller set none: ten minutes of retrying
// UNAVAILABLE, backoff from 0 with a 1 s first bound doubling up to 300 s,
// and the default idempotency policy; the stall time-out of the test
// variable when set (else none: the two-minute default applies).
Options TarnwellReadDefaultOptions(Options options);

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_OPTION_DEFAULTS_H
