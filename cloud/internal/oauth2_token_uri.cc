/*
 * Decides whether a URL may be used as a credentials endpoint. Both public validators call
 * CheckUri and differ only in whether plain http to a link-local host passes. CheckUri lets
 * libcurl split the string and then judges the scheme and host alone, so the port, path and query
 * play no part once the URL parses. Hosts are compared as text or as numeric addresses; no name is
 * resolved.
 */
#include "cloud/internal/oauth2_token_uri.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

#include "absl/strings/ascii.h"
#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};
using CurlString = std::unique_ptr<char, CurlFree>;

// Returns null when the part is absent or the lookup fails. libcurl allocates the string, so it
// has to be released with curl_free, which CurlString does.
CurlString GetPart(CURLU* h, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(h, part, &value, 0) != CURLUE_OK) return CurlString();
  return CurlString(value);
}

bool IsLoopbackHost(std::string host) {
  host = absl::AsciiStrToLower(host);
  if (host == "localhost" || host == "[::1]") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  return false;
}

// 169.254.0.0/16 and [fe80::/10].
bool IsLinkLocalHost(std::string host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 16) == 0xa9fe;
  }
  if (host.size() < 2 || host.front() != '[' || host.back() != ']') {
    return false;
  }
  // inet_pton takes neither brackets nor a zone, so "[fe80::1%eth0]" is cut down to "fe80::1"
  // first.
  host = host.substr(1, host.size() - 2);
  auto const zone = host.find('%');
  if (zone != std::string::npos) host.resize(zone);
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  // The prefix is ten bits long, so only the top two bits of the second byte count: 0xbf & 0xc0 is
  // 0x80 and matches, 0xc0 & 0xc0 is 0xc0 and does not.
  return v6.s6_addr[0] == 0xfe && (v6.s6_addr[1] & 0xc0) == 0x80;
}

Status CheckUri(std::string const& uri, std::string const& field,
                bool allow_link_local) {
  auto refuse = [&] {
    return internal::InvalidArgumentError(
        "The `" + field + "` value \"" + uri +
            (allow_link_local
                 ? "\" is not an https URL, nor an http URL of a loopback or "
                   "link-local host"
                 : "\" is not an https URL, nor an http URL of a loopback host"),
        KV_ERROR_INFO().WithMetadata("field", field));
  };
  if (uri.empty()) return refuse();
  std::unique_ptr<CURLU, CurlUrlDeleter> h(curl_url());
  // With no flags set libcurl does not guess a missing scheme, so "oauth2.example.test/token" is
  // refused here.
  if (!h || curl_url_set(h.get(), CURLUPART_URL, uri.c_str(), 0) !=
                CURLUE_OK) {
    return refuse();
  }
  auto scheme = GetPart(h.get(), CURLUPART_SCHEME);
  auto host = GetPart(h.get(), CURLUPART_HOST);
  if (!scheme || !host || *host.get() == '\0') return refuse();
  auto const s = absl::AsciiStrToLower(scheme.get());
  if (s == "https") return Status();
  if (s == "http" && IsLoopbackHost(host.get())) return Status();
  if (s == "http" && allow_link_local && IsLinkLocalHost(host.get())) {
    return Status();
  }
  return refuse();
}

}  // namespace

Status ValidateTokenUri(std::string const& uri, std::string const& field) {
  return CheckUri(uri, field, false);
}

Status ValidateSubjectTokenUri(std::string const& uri,
                               std::string const& field) {
  return CheckUri(uri, field, true);
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
