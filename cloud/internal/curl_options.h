// Options read only by the libcurl transport of the REST clients.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_OPTIONS_H
#define KORVEL_CLOUD_INTERNAL_CURL_OPTIONS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel {
namespace cloud {
namespace rest_internal {

// Idle easy handles a pooled client keeps; 0 takes a fresh handle per call.
struct ConnectionPoolSizeOption {
  using Type = std::size_t;
};

// A directory of CA certificates trusted by HTTP clients (with
// `CARootsFilePathOption` or `CAInMemoryOption`).
struct CAPathOption {
  using Type = std::string;
};

// Follow HTTP redirects.
struct CurlFollowLocationOption {
  using Type = bool;
};

// Socket buffer sizes in bytes; 0 keeps the system's.
struct MaximumCurlSocketRecvSizeOption {
  using Type = std::size_t;
};
struct MaximumCurlSocketSendSizeOption {
  using Type = std::size_t;
};

// "1.0", "1.1", "2", "2.0", "2TLS" or "3"; anything else means HTTP/1.1.
struct HttpVersionOption {
  using Type = std::string;
};

// Time allowed to connect; 30 s when absent.
struct HttpConnectTimeoutOption {
  using Type = std::chrono::milliseconds;
};

// Abort a transfer that moves fewer than the minimum rate (bytes/s) for the
// time-out. Download options apply to GET, transfer options to the others.
// Without a time-out the transport aborts below 1 byte/s over 120 s.
struct TransferStallTimeoutOption {
  using Type = std::chrono::seconds;
};
struct TransferStallMinimumRateOption {
  using Type = std::int32_t;
};
struct DownloadStallTimeoutOption {
  using Type = std::chrono::seconds;
};
struct DownloadStallMinimumRateOption {
  using Type = std::int32_t;
};

// The network interface (or address) outgoing connections bind to.
struct Interface {
  using Type = std::string;
};

// The largest response body a call reads, in bytes, error bodies included.
// A longer body (an endless one too) stops the transfer and fails the call
// with OUT_OF_RANGE; it is never retried. `kDefaultMaximumResponseBodySize`
// when absent; the clients that fetch tokens and metadata use
// `kMaxTokenResponseBytes` unless a smaller limit is set.
struct MaximumResponseBodySizeOption {
  using Type = std::size_t;
};
// The largest result page the driver asks for is the service's default page,
// which stays far below this; an answer beyond it is not one of the service's.
inline constexpr std::size_t kLargestResultPageBytes = std::size_t{256} << 20;
inline constexpr std::size_t kDefaultMaximumResponseBodySize =
    kLargestResultPageBytes;

// Guard libcurl's writes against SIGPIPE (default true).
struct EnableCurlSigpipeHandlerOption {
  using Type = bool;
};

// Kept for compatibility; the TLS library needs no locking set-up here.
struct EnableCurlSslLockingOption {
  using Type = bool;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_OPTIONS_H
