// Failures of a transfer that never reached the service: the connection
// was refused, the name did not resolve, the TLS handshake failed (the
// peer's certificate refused included), the peer answered with something
// that is not HTTP or closed the connection without an answer, or the
// transfer stalled past its limit. Their status names the endpoint (scheme, host and port only)
// and the transport's own words, and carries a mark the retry loop reads:
// a call whose attempts all fail this way is given up after a bounded time
// instead of the whole retry time of the policy.
#ifndef KORVEL_CLOUD_INTERNAL_TRANSPORT_FAILURE_H
#define KORVEL_CLOUD_INTERNAL_TRANSPORT_FAILURE_H

#include <curl/curl.h>

#include <chrono>
#include <string>

#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace internal {

// The metadata key of the mark; its value is the endpoint.
inline constexpr char kUnreachableEndpointKey[] =
    "kvtool-cpp.transport.unreachable-endpoint";

// How long a retry loop goes on while no attempt reached the service.
inline constexpr std::chrono::minutes kDefaultUnreachableRetryLimit{2};

// Replaces that time for one call (tests use a short one).
struct UnreachableRetryLimitOption {
  using Type = std::chrono::milliseconds;
};

// "scheme://host:port" of `url` (its path, query and user part dropped).
std::string EndpointOfUrl(std::string const& url);

// Whether libcurl's `code` means the service was not reached.
bool IsUnreachableCurlCode(CURLcode code);

// The status of a transfer to `url` that failed with `code`: marked and
// naming the endpoint when the service was not reached, else the plain
// mapping of the code.
Status TransferFailureStatus(CURLcode code, std::string const& url,
                             char const* where);

// Whether `status` carries the mark, and the endpoint it names.
bool IsServiceUnreachable(Status const& status);
std::string UnreachableEndpoint(Status const& status);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TRANSPORT_FAILURE_H
