// Options shared by every client of the library: where to connect, what to
// send with each request and which components log their requests.
#ifndef KORVEL_CLOUD_COMMON_OPTIONS_H
#define KORVEL_CLOUD_COMMON_OPTIONS_H

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel {
namespace cloud {

// The host (and optional port) a client sends its requests to.
struct EndpointOption {
  using Type = std::string;
};

// The authority of gRPC calls (the ":authority" the server sees).
struct AuthorityOption {
  using Type = std::string;
};

// The project charged for quota and billing, sent as "x-korv-user-project".
struct UserProjectOption {
  using Type = std::string;
};

// Product tokens of the user agent; the library's own prefix comes first.
struct UserAgentProductsOption {
  using Type = std::vector<std::string>;
};

// Components whose request and response logging is on: "rpc",
// "rpc-streams", "auth", "http".
struct LoggingComponentsOption {
  using Type = std::set<std::string>;
};

// Sent as "x-korv-quota-user".
struct QuotaUserOption {
  using Type = std::string;
};

// Sent as "x-korv-user-ip" when no quota user is set.
struct UserIpOption {
  using Type = std::string;
};

// Sent as "x-korv-fieldmask": the response fields to return.
struct FieldMaskOption {
  using Type = std::string;
};

// Extra request headers.
struct CustomHeadersOption {
  using Type = std::unordered_multimap<std::string, std::string>;
};

// Whether retry loops honour a server's suggested retry delay. Nothing in
// this system sets it, so it reads false.
struct EnableServerRetriesOption {
  using Type = bool;
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_COMMON_OPTIONS_H
