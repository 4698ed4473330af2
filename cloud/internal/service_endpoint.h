// Service host names in the configured universe domain.
#ifndef KORVEL_CLOUD_INTERNAL_SERVICE_ENDPOINT_H
#define KORVEL_CLOUD_INTERNAL_SERVICE_ENDPOINT_H

#include <string>

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace internal {

// With `UniverseDomainOption` present, a host of the default universe moves
// to the same service name in the configured universe: one trailing "." is
// removed, then the default domain suffix when the host ends with it, and
// "." + the universe domain is appended. Without the option the host is
// returned unchanged.
std::string UniverseDomainEndpoint(std::string default_endpoint,
                                   Options const& options);

// A gRPC target from an endpoint that may be written as a URI:
// "scheme://[user@]host[:port][/path]" becomes "host:port", with port 443
// when none is given; IPv6 brackets are kept. A value without "://" is
// returned as it is.
std::string GrpcTargetFromEndpoint(std::string const& endpoint);

// The host of an endpoint written as a URI or as "host[:port]", without
// user, port or path ("https://u@h:8443/x" gives "h"); an IPv6 address
// loses its brackets.
std::string EndpointHost(std::string const& endpoint);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_SERVICE_ENDPOINT_H
