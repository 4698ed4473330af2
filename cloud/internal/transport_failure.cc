/*
 * Turns a failed libcurl transfer into a Status. For codes that count as not reaching the service,
 * the endpoint goes into the message and into the error metadata, where the two functions at the
 * end look it up by the same key.
 */
#include "cloud/internal/transport_failure.h"

#include "absl/strings/str_cat.h"
#include "cloud/internal/curl_handle.h"
#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace internal {

std::string EndpointOfUrl(std::string const& url) {
  auto const scheme_end = url.find("://");
  auto const authority_start =
      scheme_end == std::string::npos ? 0 : scheme_end + 3;
  auto authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string::npos) authority_end = url.size();
  auto authority = url.substr(authority_start, authority_end - authority_start);
  // Searched only within the authority, so an "@" in the path or query does not count.
  auto const at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  return url.substr(0, authority_start) + authority;
}

bool IsUnreachableCurlCode(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:  // e.g. an answer that is not HTTP
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_OPERATION_TIMEDOUT:  // the connect or stall limit
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return true;
    default:
      return false;
  }
}

Status TransferFailureStatus(CURLcode code, std::string const& url,
                             char const* where) {
  auto plain = rest_internal::CurlCodeToStatus(code, where);
  // Success and the codes that are not listed above keep the plain mapping, without the mark.
  if (plain.ok() || !IsUnreachableCurlCode(code)) return plain;
  auto endpoint = EndpointOfUrl(url);
  auto message = absl::StrCat("Cannot reach the service at ", endpoint, ": ",
                              curl_easy_strerror(code), " (transport error ",
                              static_cast<int>(code), ")");
  // Keeps the code of the plain mapping, so callers that decide by status code see no difference.
  return Status(plain.code(), std::move(message),
                ErrorInfo("", "", {{kUnreachableEndpointKey, endpoint}}));
}

bool IsServiceUnreachable(Status const& status) {
  if (status.ok()) return false;
  return status.error_info().metadata().count(kUnreachableEndpointKey) != 0;
}

// Empty when the status carries no mark.
std::string UnreachableEndpoint(Status const& status) {
  auto const& metadata = status.error_info().metadata();
  auto const it = metadata.find(kUnreachableEndpointKey);
  return it == metadata.end() ? std::string() : it->second;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
