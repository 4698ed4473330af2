// The rule for the URL credentials post to: https, or plain http only to a
// loopback host (127.0.0.0/8, [::1], localhost), so that a credentials file
// cannot send a refresh token or a signed assertion in the clear.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_TOKEN_URI_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_TOKEN_URI_H

#include <string>

#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// OK for an acceptable `uri`; otherwise INVALID_ARGUMENT naming `field`
// (the member or option the value came from). An empty `uri` is refused.
Status ValidateTokenUri(std::string const& uri, std::string const& field);
// The same, also accepting plain http to a link-local host (169.254.0.0/16,
// [fe80::/10]), where cloud platforms serve identity tokens.
Status ValidateSubjectTokenUri(std::string const& uri,
                               std::string const& field);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_TOKEN_URI_H
