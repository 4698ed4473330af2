// One REST call over libcurl: configures an easy handle from the options,
// writes the request headers and URL, attaches the handle to a multi handle
// and drives the transfer on the calling thread, first until the response
// headers are in, then, read by read, streaming the body straight into the
// caller's buffers (with a 16 KiB spill for the part of a chunk that does
// not fit, and a pause when neither has room).
//
// The handles go back to the factory when the transfer ends (kept for
// reuse), fails (the easy handle destroyed) or is abandoned early (the easy
// handle detached and destroyed; nothing is sent again).
#ifndef KORVEL_CLOUD_INTERNAL_CURL_IMPL_H
#define KORVEL_CLOUD_INTERNAL_CURL_IMPL_H

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "absl/types/span.h"
#include "cloud/internal/call_control.h"
#include "cloud/internal/curl_handle.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_spill_buffer.h"
#include "cloud/internal/curl_writev.h"
#include "cloud/internal/http_payload.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_request.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

enum class HttpMethod { kDelete = 0, kGet = 1, kPatch = 2, kPost = 3, kPut = 4 };

// The no-proxy list set on every request: the metadata server's host, then
// $no_proxy and $NO_PROXY when set and non-empty. Built once per process.
std::string const& CurlNoProxyList();

class CurlImpl {
 public:
  CurlImpl(CurlHandle handle, std::shared_ptr<CurlHandleFactory> factory,
           Options const& options, std::string tls_curves = {});
  ~CurlImpl();
  CurlImpl(CurlImpl const&) = delete;
  CurlImpl& operator=(CurlImpl const&) = delete;

  // Drops headers with an empty name and "authorization" without values.
  void SetHeader(HttpHeader header);
  void SetHeaders(HttpHeaders const& headers);
  void SetUrl(std::string const& endpoint, RestRequest const& request,
              RestRequest::Parameters const& extra_parameters);
  std::string const& url() const { return url_; }
  // libcurl's URL escaping.
  std::string MakeEscapedString(std::string const& text);
  std::string LastClientIpAddress() const;

  // Keeps `body` with the transfer; a span over the kept bytes.
  absl::Span<char const> OwnPayload(std::string body);

  // Starts the request and runs it until the response headers are in or the
  // transfer ended.
  Status MakeRequest(HttpMethod method, RestContext& context,
                     std::vector<absl::Span<char const>> const& payload = {});
  // The next body bytes; 0 once the body is complete.
  StatusOr<std::size_t> Read(absl::Span<char> output);
  bool HasUnreadData() const;

  int status_code() const { return http_code_; }
  HttpResponseHeaders const& headers() const { return received_headers_; }

  // libcurl's callbacks; public for the C trampolines only.
  std::size_t WriteCallback(char* data, std::size_t size) noexcept;
  std::size_t HeaderCallback(char* data, std::size_t size) noexcept;

 private:
  Status MakeRequestImpl(RestContext& context);
  Status MergeAndWriteHeaders();
  StatusOr<std::size_t> ReadImpl(RestContext& context, absl::Span<char> out);
  StatusOr<int> PerformWork();
  template <typename Stop>
  Status PerformWorkUntil(Stop stop);
  Status OnTransferError(RestContext& context, Status status);
  Status CleanupHandles();
  void ReleaseHandles(HandleDisposition easy);
  bool BufferHasRoom() const { return buffer_room_ != 0; }
  std::size_t TakeBodyBytes(char* data, std::size_t size);

  std::shared_ptr<CurlHandleFactory> factory_;
  std::vector<HttpHeader> request_headers_;
  curl_slist* header_list_ = nullptr;
  // Test-only connection redirections (TestOnlyCurlConnectToOption).
  std::vector<std::string> connect_to_;
  curl_slist* connect_to_list_ = nullptr;
  CurlHandle handle_;
  CurlMulti multi_;
  bool sigpipe_guard_ = true;
  bool logging_enabled_ = false;
  bool follow_location_ = false;
  SocketOptions socket_options_;
  std::string user_agent_;
  std::string http_version_;
  std::optional<std::chrono::milliseconds> connect_timeout_;
  std::chrono::seconds transfer_stall_timeout_{0};
  std::int32_t transfer_stall_minimum_rate_ = 0;
  std::chrono::seconds download_stall_timeout_{0};
  std::int32_t download_stall_minimum_rate_ = 0;
  std::optional<std::string> proxy_;
  std::optional<std::string> proxy_username_;
  std::optional<std::string> proxy_password_;
  struct ClientCertificate {
    std::string certificate;
    std::string key;
    int type = 0;
  };
  std::optional<ClientCertificate> client_ssl_certificate_;
  std::optional<std::string> interface_;
  HttpResponseHeaders received_headers_;
  std::string url_;
  int http_code_ = 0;
  bool closing_ = false;
  bool curl_closed_ = false;
  bool in_multi_ = false;
  bool paused_ = false;
  bool all_headers_received_ = false;
  WriteVector write_vector_;
  char* buffer_ = nullptr;
  std::size_t buffer_room_ = 0;
  SpillBuffer spill_;
  std::string tls_curves_;
  std::string owned_payload_;
  // Body bytes taken so far, and the most a response may have.
  std::size_t body_bytes_ = 0;
  std::size_t max_body_bytes_ = 0;
  // A failure inside a callback, returned by the read step that saw it.
  Status callback_status_;
  // The bound of the call this transfer belongs to; null: unbounded.
  std::shared_ptr<internal::CallControl> control_;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_IMPL_H
