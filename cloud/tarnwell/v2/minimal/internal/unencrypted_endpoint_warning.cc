/*
 * Decides from the text of an endpoint URL whether requests would leave the machine over plain
 * HTTP, and logs a warning if so. The URL is narrowed step by step: scheme removed, authority cut
 * out, host extracted, host compared with the loopback forms. No name is resolved, so a host name
 * other than localhost counts as remote even if it maps to a loopback address.
 */
#include "cloud/tarnwell/v2/minimal/internal/unencrypted_endpoint_warning.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>

#include "absl/strings/match.h"
#include "absl/strings/string_view.h"
#include "absl/strings/strip.h"
#include "cloud/common_options.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// The host of an authority "[userinfo@]host[:port]", brackets removed.
absl::string_view HostOf(absl::string_view authority) {
  // User info goes first because it may contain a colon: "user:pw@host" would otherwise be cut to
  // "user" below.
  auto const at = authority.rfind('@');
  if (at != absl::string_view::npos) authority.remove_prefix(at + 1);
  // Brackets are handled before the port, as an IPv6 address has colons of its own. For
  // "[2001:db8::1]:80" the bracket closes at index 12, and the 11 characters after the opening one
  // are the address.
  if (absl::StartsWith(authority, "[")) {
    auto const close = authority.find(']');
    if (close == absl::string_view::npos) return authority.substr(1);
    return authority.substr(1, close - 1);
  }
  // Without a port, find gives npos and substr returns the whole authority.
  return authority.substr(0, authority.find(':'));
}

bool IsLoopbackHost(absl::string_view host) {
  if (absl::EqualsIgnoreCase(host, "localhost")) return true;
  // inet_pton needs a null-terminated string, which a string_view does not promise.
  std::string const text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
    // Comparing the parsed bytes accepts other spellings of the same address, such as
    // 0:0:0:0:0:0:0:1.
    return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr),
                      std::begin(loopback.s6_addr));
  }
  return false;
}

}  // namespace

bool IsUnencryptedRemoteEndpoint(std::string const& endpoint) {
  absl::string_view rest = endpoint;
  if (!absl::ConsumePrefix(&rest, "http://")) return false;
  auto const authority = rest.substr(0, rest.find_first_of("/?#"));
  return !IsLoopbackHost(HostOf(authority));
}

void WarnIfUnencryptedEndpoint(char const* factory, Options const& options) {
  auto const& endpoint = options.get<EndpointOption>();
  if (!IsUnencryptedRemoteEndpoint(endpoint)) return;
  // No state is kept between calls, so each call with such an endpoint logs again.
  KV_LOG(WARNING) << factory << ": endpoint " << endpoint
                  << " is not encrypted; access tokens will be sent in the "
                     "clear";
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
