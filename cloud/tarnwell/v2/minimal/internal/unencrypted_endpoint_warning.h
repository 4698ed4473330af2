// The warning of the REST connection factories about a plain-HTTP endpoint:
// the transport sends the access token with every request, so an "http://"
// endpoint on another machine exposes it. Loopback endpoints (127.0.0.0/8,
// ::1, "localhost"), used by local fakes, do not warn.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_UNENCRYPTED_ENDPOINT_WARNING_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_UNENCRYPTED_ENDPOINT_WARNING_H

#include <string>

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// True when `endpoint` begins with "http://" and names a host that is not a
// loopback address.
bool IsUnencryptedRemoteEndpoint(std::string const& endpoint);

// Writes one WARNING "<factory>: endpoint <url> is not encrypted; access
// tokens will be sent in the clear" when the options' endpoint is such.
void WarnIfUnencryptedEndpoint(char const* factory, Options const& options);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_UNENCRYPTED_ENDPOINT_WARNING_H
