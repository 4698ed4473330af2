// Small libcurl helpers of the REST transport: owning handle pointers, the
// one-time libcurl start-up, the TLS key-exchange groups to offer, the HTTP
// version code, and the parser of received header lines.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_WRAPPERS_H
#define KORVEL_CLOUD_INTERNAL_CURL_WRAPPERS_H

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cloud/internal/http_payload.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

struct CurlHandleDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlMultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using CurlPtr = std::unique_ptr<CURL, CurlHandleDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Starts libcurl once per process (thread-safe). libcurl is never shut down
// at exit: other threads of the host may still use it.
void CurlInitializeOnce(Options const& options);

// libcurl's code for a configured HTTP version: "1.0", "1.1", "2.0" or "2",
// "2TLS", "3"; 0 (libcurl's choice) for any other text.
long VersionToCurlCode(std::string const& version);

// Stores one received header line ("name: value\r\n") with the name in
// lower case; lines not ending in "\r\n" or of 2 bytes or less are ignored.
// Returns `size`.
std::size_t CurlAppendHeaderData(HttpResponseHeaders& headers,
                                 char const* data, std::size_t size);

// The key-exchange groups the TLS library accepts, from a fixed list
// (probed once per process).
std::vector<std::string> AvailableSslEcCurves();
// The groups to offer, joined with ":", with the post-quantum hybrid group
// first; an error when it is not available (or libcurl is too old).
StatusOr<std::string> SelectSslEcCurves(std::vector<std::string> const& names,
                                        bool curl_supports_curves);
StatusOr<std::string> DefaultSslEcCurves();

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_WRAPPERS_H
