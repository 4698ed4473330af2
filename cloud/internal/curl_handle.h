// One libcurl easy handle for the duration of one transfer, with what the
// transport adds around it: the debug trace (libcurl's verbose output with
// credentials redacted, written to the log at DEBUG for "http"), the socket
// buffer sizes, the connection facts recorded into the `RestContext`, and
// the mapping of libcurl result codes to `Status`.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_HANDLE_H
#define KORVEL_CLOUD_INTERNAL_CURL_HANDLE_H

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/rest_context.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// libcurl's result as a status: OK for CURLE_OK, else
// "<where>() - CURL error [<code>]=<text>" with empty error details.
Status CurlCodeToStatus(CURLcode code, char const* where);
// The same for the multi interface; every failure is UNKNOWN.
Status CurlMultiCodeToStatus(CURLMcode code, char const* where);

// The trace entry of one libcurl debug callback: headers sent and info text
// with credentials redacted, received headers unchanged, body data as its
// size only, TLS data nothing.
std::string CurlTraceEntry(curl_infotype type, absl::string_view data);

struct SocketOptions {
  std::size_t recv_buffer_size = 0;
  std::size_t send_buffer_size = 0;
};

class CurlHandle {
 public:
  struct DebugInfo {
    std::string buffer;
    std::uint64_t recv_zero_count = 0;
    std::uint64_t recv_count = 0;
    std::uint64_t send_zero_count = 0;
    std::uint64_t send_count = 0;
  };

  // A handle from `factory`, or the factory's failure.
  static StatusOr<CurlHandle> MakeFromPool(CurlHandleFactory& factory);
  // Gives the easy handle back, to keep or to destroy.
  static void ReturnToPool(CurlHandleFactory& factory, CurlHandle h);
  static void DiscardFromPool(CurlHandleFactory& factory, CurlHandle h);

  CurlHandle() = default;
  ~CurlHandle();
  CurlHandle(CurlHandle&&) noexcept;
  CurlHandle& operator=(CurlHandle&&) noexcept;

  CURL* get() const { return handle_.get(); }
  bool empty() const { return !handle_; }
  // Whether libcurl calls that may write run under the SIGPIPE guard.
  void set_sigpipe_guard(bool enabled) { sigpipe_guard_ = enabled; }
  bool sigpipe_guard() const { return sigpipe_guard_; }

  template <typename T>
  Status SetOption(CURLoption option, T&& value) {
    return CurlCodeToStatus(
        curl_easy_setopt(handle_.get(), option, std::forward<T>(value)),
        "SetOption");
  }

  void EnableLogging(bool enabled);
  void SetSocketCallback(SocketOptions const& options);
  // Clears and refills the seven connection facts of `context`.
  void CaptureMetadata(RestContext& context) const;
  // The server's address, or "[error-fetching-peer]".
  std::string GetPeer() const;
  StatusOr<int> GetResponseCode() const;
  // Writes and empties the trace (two DEBUG lines).
  void FlushDebug(char const* where);

  DebugInfo const* debug_info() const { return debug_info_.get(); }

 private:
  explicit CurlHandle(CurlPtr handle) : handle_(std::move(handle)) {}
  void Destroy();

  CurlPtr handle_;
  std::shared_ptr<DebugInfo> debug_info_;
  // Heap-held so that libcurl's pointer to it survives moves.
  std::unique_ptr<SocketOptions> socket_options_;
  bool sigpipe_guard_ = true;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_HANDLE_H
