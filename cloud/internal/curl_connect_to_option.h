// Test-only redirection of connections: libcurl CONNECT_TO entries
// ("host:port:connect-host:connect-port"). URL building, the host header
// and TLS host checks stay those of the request's own host; only the
// address connected to changes. Set only by tests' client factories, so
// that fixed service hosts (on port 443) reach a local test server; no
// driver setting or environment variable reaches it.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_CONNECT_TO_OPTION_H
#define KORVEL_CLOUD_INTERNAL_CURL_CONNECT_TO_OPTION_H

#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace rest_internal {

struct TestOnlyCurlConnectToOption {
  using Type = std::vector<std::string>;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_CONNECT_TO_OPTION_H
