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

// The common options (endpoint and authority from their variables, else
// the caller's, else the storage host of the universe domain; a URI-written
// endpoint or authority reduced to "host:port"), the gRPC defaults, and the
// default policies where the caller set none: ten minutes of retrying
// UNAVAILABLE, backoff from 0 with a 1 s first bound doubling up to 300 s,
// and the default idempotency policy.
Options TarnwellReadDefaultOptions(Options options);

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_OPTION_DEFAULTS_H
