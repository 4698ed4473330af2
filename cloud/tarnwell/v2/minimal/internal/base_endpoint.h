// The base URL of the service's REST v2 API and the path segments under it.
//
// Every request builder reads the base from the call's `EndpointOption`: a
// bare host gets "https://" in front, a value with a scheme keeps it (so
// "http://" stays unencrypted), and "tarnwell/v2" is appended after a "/".
// An empty option gives an empty base; the transport then fails the call.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_BASE_ENDPOINT_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_BASE_ENDPOINT_H

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string GetBaseEndpoint(Options const& options);

// "/" followed by `id` as exactly one percent-encoded path segment.
std::string PathSegment(absl::string_view id);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_BASE_ENDPOINT_H
