/*
 * Runs one HTTP request over libcurl's multi interface and streams the response into buffers the
 * caller supplies. SetUrl and SetHeader prepare the request, MakeRequest configures the easy
 * handle, and MakeRequestImpl attaches it and drives it until the headers are in. Each Read then
 * resumes the transfer, with WriteCallback filling the caller's buffer first and spill_ after it.
 * The callbacks report through paused_ and callback_status_, PerformWork sets curl_closed_ at the
 * end, and the loop in PerformWorkUntil watches these. Handles return to the factory when the
 * transfer ends and are discarded after an error.
 */
#include "cloud/internal/curl_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "absl/strings/strip.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_connect_to_option.h"
#include "cloud/internal/api_client_header.h"
#include "cloud/internal/call_control.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_sigpipe_guard.h"
#include "cloud/internal/curl_wrappers.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/process_threads.h"
#include "cloud/internal/transport_failure.h"
#include "cloud/log.h"
#include "cloud/proxy_config.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// Used when no connect time-out (nor a stall time-out of the verb) is set.
constexpr long kDefaultConnectTimeoutMs = 30 * 1000;
// Without a stall time-out for the verb: abort below 1 byte/s over 120 s.
constexpr long kDefaultLowSpeedLimit = 1;
constexpr long kDefaultLowSpeedTime = 120;
// The socket wait between checks of the call's control and of the
// process's exit, so that a cancel or an exit is seen promptly.
constexpr long kBoundedWaitTimeoutMs = 50;
// A transfer that fails this close to the call's deadline ended because of
// it.
constexpr std::chrono::milliseconds kDeadlineSlack{100};

// The string is allocated once and never freed, so it stays usable while other static objects are
// being destroyed at exit.
std::string const& UserAgentSuffix() {
  static auto const* const kSuffix =
      new std::string(internal::UserAgentPrefix() + " " + curl_version());
  return *kSuffix;
}

// libcurl calls this from C code, which an exception must not pass through; WriteCallback
// therefore catches everything and reports failure by its return value.
extern "C" std::size_t CurlImplWrite(char* data, std::size_t size,
                                     std::size_t nmemb,
                                     void* userdata) noexcept {
  return static_cast<CurlImpl*>(userdata)->WriteCallback(data, size * nmemb);
}

extern "C" std::size_t CurlImplHeader(char* data, std::size_t size,
                                      std::size_t nmemb,
                                      void* userdata) noexcept {
  return static_cast<CurlImpl*>(userdata)->HeaderCallback(data, size * nmemb);
}

// Called once the connection is ready, just before the request is sent: a
// call stopped by then sends nothing; otherwise its control learns that the
// request is on the wire.
extern "C" int CurlImplBeforeSend(void* userdata, char*, char*, int,
                                  int) noexcept {
  auto* control = static_cast<internal::CallControl*>(userdata);
  // A request made without a call control has a null pointer here and is sent without a check.
  if (control == nullptr) return CURL_PREREQFUNC_OK;
  if (!control->Check().ok()) return CURL_PREREQFUNC_ABORT;
  control->MarkSent();
  return CURL_PREREQFUNC_OK;
}

// The bytes come from the write_vector_ member. A return of 0 tells libcurl that the body has
// ended.
extern "C" std::size_t CurlImplRead(char* data, std::size_t size,
                                    std::size_t nmemb,
                                    void* userdata) noexcept {
  return static_cast<WriteVector*>(userdata)->MoveTo(data, size * nmemb);
}

// libcurl rewinds the body through this when it must send it again, for example after a redirect
// or when a reused connection turns out to be closed. Without it such a resend would fail.
extern "C" int CurlImplSeek(void* userdata, curl_off_t offset,
                            int origin) noexcept {
  return static_cast<WriteVector*>(userdata)->Seek(offset, origin)
             ? CURL_SEEKFUNC_OK
             : CURL_SEEKFUNC_FAIL;
}

char const* MethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::kDelete:
      return "DELETE";
    case HttpMethod::kGet:
      return "GET";
    case HttpMethod::kPatch:
      return "PATCH";
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kPut:
      return "PUT";
  }
  return "UNKNOWN";
}

bool IsAbsoluteUrl(absl::string_view path) {
  return absl::StartsWithIgnoreCase(path, "http://") ||
         absl::StartsWithIgnoreCase(path, "https://");
}

}  // namespace

// The list is built on the first call and kept for the life of the process, so later changes to
// the environment have no effect. With no_proxy set to "a.test" and NO_PROXY to "b.test", it is
// the metadata host, then a.test, then b.test, joined by commas. Unset and empty variables add
// nothing.
std::string const& CurlNoProxyList() {
  static auto const* const kList = [] {
    std::vector<std::string> parts = {internal::kMetadataServerHost};
    for (char const* name : {"no_proxy", "NO_PROXY"}) {
      auto value = internal::GetEnv(name);
      if (value && !value->empty()) parts.push_back(*std::move(value));
    }
    return new std::string(absl::StrJoin(parts, ","));
  }();
  return *kList;
}

// multi_ is created through factory_ because the factory parameter has been moved from by then.
// Members are initialized in declaration order, so the class must declare factory_ before multi_.
CurlImpl::CurlImpl(CurlHandle handle,
                   std::shared_ptr<CurlHandleFactory> factory,
                   Options const& options, std::string tls_curves)
    : factory_(std::move(factory)),
      handle_(std::move(handle)),
      multi_(factory_->CreateMultiHandle()),
      tls_curves_(std::move(tls_curves)) {
  CurlInitializeOnce(options);
  if (options.has<EnableCurlSigpipeHandlerOption>()) {
    sigpipe_guard_ = options.get<EnableCurlSigpipeHandlerOption>();
  }
  handle_.set_sigpipe_guard(sigpipe_guard_);
  logging_enabled_ = options.get<LoggingComponentsOption>().count("http") != 0;
  follow_location_ = options.get<CurlFollowLocationOption>();
  socket_options_.recv_buffer_size =
      options.get<MaximumCurlSocketRecvSizeOption>();
  socket_options_.send_buffer_size =
      options.get<MaximumCurlSocketSendSizeOption>();
  auto products = options.get<UserAgentProductsOption>();
  // The library's own product goes last, after those the application set.
  products.push_back(UserAgentSuffix());
  user_agent_ = absl::StrJoin(products, " ");
  http_version_ = options.get<HttpVersionOption>();
  // The member stays unset when the option is absent, which lets MakeRequest fall back to the
  // stall time-out of the verb.
  if (options.has<HttpConnectTimeoutOption>()) {
    connect_timeout_ = options.get<HttpConnectTimeoutOption>();
  }
  transfer_stall_timeout_ = options.get<TransferStallTimeoutOption>();
  transfer_stall_minimum_rate_ = options.get<TransferStallMinimumRateOption>();
  download_stall_timeout_ = options.get<DownloadStallTimeoutOption>();
  download_stall_minimum_rate_ = options.get<DownloadStallMinimumRateOption>();
  if (options.has<ProxyOption>()) {
    auto const& proxy = options.get<ProxyOption>();
    if (!proxy.hostname().empty()) {
      proxy_ = absl::StrCat(proxy.scheme(), "://", proxy.hostname());
      if (!proxy.port().empty()) absl::StrAppend(&*proxy_, ":", proxy.port());
    }
    // Empty credentials count as absent: libcurl is never told to send them.
    if (!proxy.username().empty()) proxy_username_ = proxy.username();
    if (!proxy.password().empty()) proxy_password_ = proxy.password();
  }
  if (options.has<experimental::ClientSslCertificateOption>()) {
    auto const& c = options.get<experimental::ClientSslCertificateOption>();
    client_ssl_certificate_ = ClientCertificate{
        c.ssl_certificate, c.ssl_private_key,
        static_cast<int>(c.ssl_certificate_type)};
  }
  auto const& iface = options.get<Interface>();
  if (!iface.empty()) interface_ = iface;
  connect_to_ = options.get<TestOnlyCurlConnectToOption>();
  // This may be null when the options carry no control, so each use tests it first.
  control_ = internal::FindCallControl(options);
  max_body_bytes_ = options.has<MaximumResponseBodySizeOption>()
                        ? options.get<MaximumResponseBodySizeOption>()
                        : kDefaultMaximumResponseBodySize;
}

CurlImpl::~CurlImpl() {
  if (!curl_closed_) {
    // Abandoned before its end: detach it and destroy the easy handle, so
    // that nothing of this request is ever sent again.
    closing_ = true;
    (void)CleanupHandles();
    ReleaseHandles(HandleDisposition::kDiscard);
  } else {
    (void)CleanupHandles();
    ReleaseHandles(HandleDisposition::kKeep);
  }
  // libcurl keeps pointers to these lists and does not copy them, so they are freed after the
  // handles have been detached and released.
  curl_slist_free_all(header_list_);
  curl_slist_free_all(connect_to_list_);
}

// Releasing twice is harmless and does happen: ReadImpl or OnTransferError releases at the end of
// a transfer and the destructor calls this again, finding both handles gone. The multi handle is
// kept even when the easy handle is discarded.
void CurlImpl::ReleaseHandles(HandleDisposition easy) {
  if (!handle_.empty()) {
    if (easy == HandleDisposition::kKeep) {
      CurlHandle::ReturnToPool(*factory_, std::move(handle_));
    } else {
      CurlHandle::DiscardFromPool(*factory_, std::move(handle_));
    }
  }
  if (multi_) {
    factory_->CleanupMultiHandle(std::move(multi_), HandleDisposition::kKeep);
  }
}

// An authorization header without values is dropped, so a request without credentials carries no
// empty header of that name.
void CurlImpl::SetHeader(HttpHeader header) {
  if (header.name().empty()) return;
  if (header.HasName("authorization") && header.values().empty()) return;
  request_headers_.push_back(std::move(header));
}

void CurlImpl::SetHeaders(HttpHeaders const& headers) {
  for (auto const& kv : headers) SetHeader(kv.second);
}

// An empty text is passed with length 0, for which libcurl measures the string itself; the
// terminating NUL then gives an empty result. The returned buffer belongs to libcurl and must be
// freed with curl_free. A failure gives an empty string.
std::string CurlImpl::MakeEscapedString(std::string const& text) {
  char* escaped = curl_easy_escape(handle_.get(), text.data(),
                                   static_cast<int>(text.size()));
  if (escaped == nullptr) return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

// The span points into owned_payload_, so it is valid until the next call of this method or the
// end of the object.
absl::Span<char const> CurlImpl::OwnPayload(std::string body) {
  owned_payload_ = std::move(body);
  return absl::MakeConstSpan(owned_payload_);
}

std::string CurlImpl::LastClientIpAddress() const {
  return factory_->LastClientIpAddress();
}

void CurlImpl::SetUrl(std::string const& endpoint, RestRequest const& request,
                      RestRequest::Parameters const& extra_parameters) {
  if (request.path().empty() && extra_parameters.empty()) {
    url_ = endpoint;
    return;
  }
  // A full URL in the path replaces the endpoint, while the parameters are still appended to it.
  if (IsAbsoluteUrl(request.path())) {
    url_ = request.path();
  } else {
    absl::string_view base = endpoint;
    absl::ConsumeSuffix(&base, "/");
    absl::string_view path = request.path();
    absl::ConsumePrefix(&path, "/");
    url_ = absl::StrCat(base, "/", path);
  }
  char separator = url_.find('?') == std::string::npos ? '?' : '&';
  auto append = [&](std::pair<std::string, std::string> const& p) {
    auto value = p.second;
    // The fill-in changes the local copy of the value, not the request's own parameters.
    if (p.first == "userIp" && value.empty()) value = LastClientIpAddress();
    absl::StrAppend(&url_, std::string(1, separator),
                    MakeEscapedString(p.first), "=", MakeEscapedString(value));
    separator = '&';
  };
  for (auto const& p : request.parameters()) append(p);
  for (auto const& p : extra_parameters) append(p);
}

// Configures the easy handle for the verb and then runs the transfer until the headers have
// arrived. The options are set as a chain in which s holds the first failure and the later steps
// are skipped, so one check at the end of a group is enough.
Status CurlImpl::MakeRequest(HttpMethod method, RestContext& context,
                             std::vector<absl::Span<char const>> const& payload) {
  if (handle_.empty() || !multi_) {
    return OnTransferError(
        context, internal::InternalError("the transfer has no curl handles",
                                         KV_ERROR_INFO()));
  }
  // A failure goes through OnTransferError, which discards the handles and marks the transfer
  // closed, so a later Read does not touch a handle.
  auto fail = [&](Status s) { return OnTransferError(context, std::move(s)); };
  // Once the process exits nothing is sent: the libraries may be gone.
  if (internal::ProcessThreads::Exiting()) {
    return fail(internal::CancelledError(
        "The process is exiting",
        KV_ERROR_INFO().WithMetadata(internal::kCallStoppedKey,
                                     internal::kCallCancelled)));
  }
  if (control_) {
    auto stopped = control_->Check();
    if (!stopped.ok()) return fail(std::move(stopped));
  }
  // This option changes just the method name on the request line; whether a body is sent is
  // decided by the upload and post options. Upload is switched off first so that a reused handle
  // does not start in upload mode.
  Status s = handle_.SetOption(CURLOPT_CUSTOMREQUEST, MethodName(method));
  if (s.ok()) s = handle_.SetOption(CURLOPT_UPLOAD, 0L);
  if (s.ok()) s = handle_.SetOption(CURLOPT_FOLLOWLOCATION, follow_location_ ? 1L : 0L);
  if (s.ok() && proxy_) s = handle_.SetOption(CURLOPT_PROXY, proxy_->c_str());
  if (s.ok() && proxy_username_) {
    s = handle_.SetOption(CURLOPT_PROXYUSERNAME, proxy_username_->c_str());
  }
  if (s.ok() && proxy_password_) {
    s = handle_.SetOption(CURLOPT_PROXYPASSWORD, proxy_password_->c_str());
  }
  // Set even without proxy_, because libcurl can take a proxy from the environment by itself.
  // Setting this option makes libcurl ignore the no_proxy variable, which is why CurlNoProxyList
  // adds its content.
  if (s.ok()) s = handle_.SetOption(CURLOPT_NOPROXY, CurlNoProxyList().c_str());
  // Always set, so that a reused handle never points at another call's
  // control.
  if (s.ok()) s = handle_.SetOption(CURLOPT_PREREQFUNCTION, &CurlImplBeforeSend);
  // libcurl stores the raw pointer; the control_ member keeps the object alive during the
  // transfer.
  if (s.ok()) s = handle_.SetOption(CURLOPT_PREREQDATA, control_.get());
  if (s.ok() && interface_) s = handle_.SetOption(CURLOPT_INTERFACE, interface_->c_str());
  if (s.ok() && connect_to_list_ == nullptr) {
    for (auto const& entry : connect_to_) {
      auto* list = curl_slist_append(connect_to_list_, entry.c_str());
      // A failed append returns null and leaves the existing list intact, so connect_to_list_ is
      // replaced only after success and the destructor can still free what was built.
      if (list == nullptr) {
        s = internal::InternalError("cannot build the connect-to list",
                                    KV_ERROR_INFO());
        break;
      }
      connect_to_list_ = list;
    }
  }
  // Always set, so that a reused handle never keeps another call's list.
  if (s.ok()) s = handle_.SetOption(CURLOPT_CONNECT_TO, connect_to_list_);
  if (s.ok() && !tls_curves_.empty()) {
    s = handle_.SetOption(CURLOPT_SSL_EC_CURVES, tls_curves_.c_str());
  }
  if (s.ok() && client_ssl_certificate_) {
    auto const& c = *client_ssl_certificate_;
    static char const* const kTypes[] = {"PEM", "DER", "P12"};
    // A type outside 0 to 2 gives an empty name instead of an index past the end of kTypes.
    char const* type = c.type >= 0 && c.type <= 2 ? kTypes[c.type] : "";
    // CURL_BLOB_COPY makes libcurl take its own copy, so the const_cast leads to no write and the
    // blobs may go out of scope after the call.
    curl_blob cert{const_cast<char*>(c.certificate.data()),
                   c.certificate.size(), CURL_BLOB_COPY};
    curl_blob key{const_cast<char*>(c.key.data()), c.key.size(),
                  CURL_BLOB_COPY};
    s = handle_.SetOption(CURLOPT_SSL_VERIFYPEER, 1L);
    if (s.ok()) s = handle_.SetOption(CURLOPT_SSL_VERIFYHOST, 2L);
    if (s.ok()) s = handle_.SetOption(CURLOPT_SSLCERTTYPE, type);
    if (s.ok()) s = handle_.SetOption(CURLOPT_SSLCERT_BLOB, &cert);
    if (s.ok()) s = handle_.SetOption(CURLOPT_SSLKEY_BLOB, &key);
  }
  if (!s.ok()) return fail(std::move(s));

  bool const get = method == HttpMethod::kGet;
  // Downloads have their own stall settings, used for GET; the other verbs use the general
  // transfer settings.
  auto const stall_timeout = get ? download_stall_timeout_ : transfer_stall_timeout_;
  auto stall_rate = get ? download_stall_minimum_rate_ : transfer_stall_minimum_rate_;
  // The connect limit is the explicit option if positive, else the verb's stall time-out converted
  // from seconds, else 30 seconds. A stall time-out of 10 s with 3000 ms left in the call gives
  // 10000 and then, after the cap below, 3000.
  long connect_ms = kDefaultConnectTimeoutMs;
  if (connect_timeout_ && connect_timeout_->count() > 0) {
    connect_ms = static_cast<long>(connect_timeout_->count());
  } else if (stall_timeout.count() > 0) {
    connect_ms = static_cast<long>(stall_timeout.count() * 1000);
  }
  // Connecting never waits past the call's deadline.
  if (auto remaining = control_ ? control_->Remaining() : std::nullopt) {
    // The lower bound of 1 matters when no time is left: libcurl reads 0 as a request for its own
    // default, which would wait far past the deadline.
    connect_ms = std::max(1L, std::min(connect_ms,
                                       static_cast<long>(remaining->count())));
  }
  s = handle_.SetOption(CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
  if (s.ok() && get) s = handle_.SetOption(CURLOPT_NOPROGRESS, 1L);
  if (s.ok()) {
    // A stall time-out with no rate would disable libcurl's check; it then
    // means "no progress at all", 1 byte/s.
    if (stall_timeout.count() > 0) {
      s = handle_.SetOption(CURLOPT_LOW_SPEED_LIMIT,
                            static_cast<long>(std::max(stall_rate, 1)));
      if (s.ok()) {
        s = handle_.SetOption(CURLOPT_LOW_SPEED_TIME,
                              static_cast<long>(stall_timeout.count()));
      }
    } else {
      s = handle_.SetOption(CURLOPT_LOW_SPEED_LIMIT, kDefaultLowSpeedLimit);
      if (s.ok()) s = handle_.SetOption(CURLOPT_LOW_SPEED_TIME, kDefaultLowSpeedTime);
    }
  }
  if (!s.ok()) return fail(std::move(s));

  // The spans are added up because the size must be known before sending. GET and DELETE take the
  // short path below even when a payload was passed, and so do the other verbs when the total is
  // 0.
  std::size_t total = 0;
  for (auto const& span : payload) total += span.size();
  if (method == HttpMethod::kDelete || method == HttpMethod::kGet ||
      total == 0) {
    return MakeRequestImpl(context);
  }
  // Both callbacks get the address of the write_vector_ member. Its content can be replaced later,
  // as MakeRequestImpl does, without telling libcurl.
  auto body_cursor = [&] {
    auto r = handle_.SetOption(CURLOPT_READFUNCTION, &CurlImplRead);
    if (r.ok()) r = handle_.SetOption(CURLOPT_READDATA, &write_vector_);
    if (r.ok()) r = handle_.SetOption(CURLOPT_SEEKFUNCTION, &CurlImplSeek);
    if (r.ok()) r = handle_.SetOption(CURLOPT_SEEKDATA, &write_vector_);
    return r;
  };
  switch (method) {
    case HttpMethod::kPatch:
    case HttpMethod::kPut:
      write_vector_ = WriteVector(payload);
      s = body_cursor();
      if (s.ok()) s = handle_.SetOption(CURLOPT_UPLOAD, 1L);
      if (s.ok()) {
        // With the size known, libcurl can announce a content length; otherwise an HTTP/1.1 upload
        // would use chunked encoding.
        s = handle_.SetOption(CURLOPT_INFILESIZE_LARGE,
                              static_cast<curl_off_t>(total));
      }
      if (!s.ok()) return fail(std::move(s));
      return MakeRequestImpl(context);
    case HttpMethod::kPost:
      write_vector_ = WriteVector(payload);
      // A null pointer here makes libcurl fetch the body through the read callback. A pointer left
      // on a reused handle would be sent in place of this payload.
      s = handle_.SetOption(CURLOPT_POSTFIELDS, nullptr);
      if (s.ok()) s = handle_.SetOption(CURLOPT_POST, 1L);
      if (s.ok()) {
        s = handle_.SetOption(CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(total));
      }
      if (s.ok()) s = body_cursor();
      if (!s.ok()) return fail(std::move(s));
      // "expect:" keeps libcurl from announcing the body and waiting for an
      // interim answer.
      SetHeader(HttpHeader("expect"));
      return MakeRequestImpl(context);
    // GET and DELETE returned earlier, so just a value outside the methods handled here reaches
    // this branch.
    default:
      break;
  }
  return Status(StatusCode::kInvalidArgument,
                absl::StrCat("Unknown method: ", static_cast<int>(method)));
}

// Checks the headers, merges those with the same name and turns them into the list libcurl reads.
// The checks cover the whole set first, so a bad header is reported before the list is started.
Status CurlImpl::MergeAndWriteHeaders() {
  // A CR or LF would end the header line and start another one of the
  // value's choosing; a NUL would cut it. The value is never shown: it may
  // hold a credential.
  static constexpr char kBreaks[] = {'\r', '\n', '\0'};
  auto splits = [](std::string const& text) {
    // The length is passed because NUL is one of the characters searched for, and a search that
    // took kBreaks as a C string could not include it.
    return text.find_first_of(kBreaks, 0, sizeof kBreaks) != std::string::npos;
  };
  for (auto const& h : request_headers_) {
    if (splits(h.name().name())) {
      return internal::InvalidArgumentError(
          "a request header name holds a CR, LF or NUL character; the "
          "request was not sent",
          KV_ERROR_INFO());
    }
    for (auto const& v : h.values()) {
      if (!splits(v)) continue;
      return internal::InvalidArgumentError(
          absl::StrCat("the value of the request header \"", h.name().name(),
                       "\" holds a CR, LF or NUL character; the request was "
                       "not sent"),
          KV_ERROR_INFO().WithMetadata("header", h.name().name()));
    }
  }
  // The loop below compares a header just with the last merged one, so headers of the same name
  // must be neighbours. The stable sort leaves headers that compare equal in the order they were
  // set.
  std::stable_sort(request_headers_.begin(), request_headers_.end());
  std::vector<HttpHeader> merged;
  for (auto& h : request_headers_) {
    if (!merged.empty() && merged.back().HasName(h)) {
      // These two cannot be joined into a list of values: a request has one credential and one
      // length. The first in sorted order is kept, while other headers have their values merged.
      if (h.HasName("authorization") || h.HasName("content-length")) {
        KV_LOG(WARNING) << "Ignoring duplicate header: " << h.DebugString();
      } else {
        merged.back().MergeHeader(std::move(h));
      }
      continue;
    }
    merged.push_back(std::move(h));
  }
  request_headers_ = std::move(merged);
  for (auto const& h : request_headers_) {
    // curl_slist_append copies the string, so the temporary from ToString may end with this
    // statement.
    auto* list = curl_slist_append(header_list_, h.ToString().c_str());
    if (list == nullptr) {
      return internal::InternalError("cannot build the request headers",
                                     KV_ERROR_INFO());
    }
    header_list_ = list;
  }
  return Status();
}

// Applies the settings shared by the verbs, attaches the easy handle and blocks until the first
// body bytes or the end of the transfer. It is called last, as the URL, headers and body must be
// in place.
Status CurlImpl::MakeRequestImpl(RestContext& context) {
  Status s = handle_.SetOption(CURLOPT_URL, url_.c_str());
  if (s.ok()) s = MergeAndWriteHeaders();
  // libcurl keeps the pointer, not a copy, so header_list_ must stay alive during the transfer;
  // the destructor frees it.
  if (s.ok()) s = handle_.SetOption(CURLOPT_HTTPHEADER, header_list_);
  if (s.ok()) s = handle_.SetOption(CURLOPT_USERAGENT, user_agent_.c_str());
  if (s.ok()) {
    handle_.EnableLogging(logging_enabled_);
    handle_.SetSocketCallback(socket_options_);
    // Keeps libcurl from using signals for time-outs, which is unsuitable in a process with
    // several threads. SIGPIPE is handled separately by the guards around the calls that may write
    // to a socket.
    s = handle_.SetOption(CURLOPT_NOSIGNAL, 1L);
  }
  if (s.ok()) s = handle_.SetOption(CURLOPT_TCP_KEEPALIVE, 1L);
  if (!s.ok()) return OnTransferError(context, std::move(s));
  auto version = VersionToCurlCode(http_version_);
  // Unless asked for another, HTTP/1.1 (libcurl would pick HTTP/2 for TLS).
  if (version == CURL_HTTP_VERSION_NONE) version = CURL_HTTP_VERSION_1_1;
  (void)handle_.SetOption(CURLOPT_HTTP_VERSION, version);

  auto added = curl_multi_add_handle(multi_.get(), handle_.get());
  if (added != CURLM_OK) {
    return OnTransferError(context,
                           CurlMultiCodeToStatus(added, "MakeRequestImpl"));
  }
  // From here CleanupHandles must detach the handle. After a failed add the flag is still false,
  // so no removal is tried.
  in_multi_ = true;
  // An empty span means that no caller buffer exists yet: the loop stops once the headers are in,
  // and body bytes that come with them are held in spill_.
  auto r = ReadImpl(context, absl::Span<char>());
  // The caller's body spans are only valid until the call returns; should
  // libcurl ask for body bytes later (the server answered early), it gets
  // none instead of reading freed memory.
  write_vector_ = WriteVector();
  if (!r) return std::move(r).status();
  return Status();
}

// A short response is often complete before the first Read, so the end of the transfer alone is
// not enough: bytes may still wait in spill_.
bool CurlImpl::HasUnreadData() const {
  return !curl_closed_ || spill_.size() != 0;
}

StatusOr<std::size_t> CurlImpl::Read(absl::Span<char> output) {
  // An empty buffer is refused here because ReadImpl takes one as the sign to wait for headers.
  if (output.empty()) {
    return Status(StatusCode::kInvalidArgument, "Output buffer cannot be empty");
  }
  RestContext context;
  return ReadImpl(context, output);
}

// Hands out bytes held from earlier first, then lets the transfer run until the buffer is full,
// the transfer pauses or it ends. With a buffer of 10 and 4 held bytes, 4 are moved at once and
// libcurl may fill the other 6. The result is the buffer size less the room left.
StatusOr<std::size_t> CurlImpl::ReadImpl(RestContext& context,
                                         absl::Span<char> out) {
  handle_.FlushDebug("ReadImpl");
  buffer_ = out.data();
  buffer_room_ = out.size();
  auto const moved = spill_.MoveTo(out);
  buffer_ += moved;
  buffer_room_ -= moved;
  // After the end the handles have been released, so this path must return before the options
  // below are set on them.
  if (curl_closed_) {
    buffer_ = nullptr;
    buffer_room_ = 0;
    return moved;
  }
  Status s = handle_.SetOption(CURLOPT_HEADERFUNCTION, &CurlImplHeader);
  if (s.ok()) s = handle_.SetOption(CURLOPT_HEADERDATA, this);
  if (s.ok()) s = handle_.SetOption(CURLOPT_WRITEFUNCTION, &CurlImplWrite);
  if (s.ok()) s = handle_.SetOption(CURLOPT_WRITEDATA, this);
  if (!s.ok()) return OnTransferError(context, std::move(s));
  handle_.FlushDebug("ReadImpl");
  // The flag is cleared before the call because curl_easy_pause may deliver the held data at once,
  // and WriteCallback may then set it again.
  if (paused_) {
    paused_ = false;
    CURLcode e;
    {
      CurlSigpipeGuard guard(sigpipe_guard_);
      e = curl_easy_pause(handle_.get(), CURLPAUSE_CONT);
    }
    if (e != CURLE_OK) {
      return OnTransferError(context, CurlCodeToStatus(e, "EasyPause"));
    }
  }
  // Measured after the resume, which may already have filled the buffer. In that case the second
  // condition applies, and it holds at once because the headers arrived earlier.
  bool const had_room = !out.empty() && buffer_room_ != 0;
  if (had_room) {
    s = PerformWorkUntil(
        [this] { return curl_closed_ || paused_ || !BufferHasRoom(); });
  } else {
    s = PerformWorkUntil(
        [this] { return curl_closed_ || paused_ || all_headers_received_; });
  }
  if (!s.ok()) return OnTransferError(context, std::move(s));
  if (!callback_status_.ok()) {
    return OnTransferError(context, callback_status_);
  }
  handle_.CaptureMetadata(context);
  auto const count = out.size() - buffer_room_;
  // The caller's memory is valid just for this call, so the pointer is dropped before returning.
  buffer_ = nullptr;
  buffer_room_ = 0;
  if (curl_closed_) {
    // The response code is read from the easy handle and so must be fetched before ReleaseHandles
    // gives it away.
    auto code = handle_.GetResponseCode();
    if (!code) return OnTransferError(context, std::move(code).status());
    http_code_ = *code;
    ReleaseHandles(HandleDisposition::kKeep);
  }
  return count;
}

// A return value other than the size makes libcurl abort the transfer. The reason is left in
// callback_status_, since libcurl itself would report just a generic write error.
std::size_t CurlImpl::HeaderCallback(char* data, std::size_t size) noexcept {
  try {
    return CurlAppendHeaderData(received_headers_, data, size);
  } catch (...) {
    callback_status_ = internal::InternalError(
        "cannot store a response header", KV_ERROR_INFO());
    return 0;
  }
}

std::size_t CurlImpl::WriteCallback(char* data, std::size_t size) noexcept {
  try {
    handle_.FlushDebug("WriteCallback");
    // While the object is being destroyed no data is stored; the short count ends the transfer.
    if (closing_) return 0;
    // A body past the limit ends the transfer here, before it is stored:
    // an answer without an end must not grow the process without bound.
    if (size > max_body_bytes_ - body_bytes_) {
      callback_status_ = ResponseTooLargeError(max_body_bytes_);
      return 0;
    }
    auto const taken = TakeBodyBytes(data, size);
    // A paused chunk is not counted, because libcurl delivers the same bytes again after the
    // resume and they would count twice.
    if (taken == size) body_bytes_ += size;
    return taken;
  } catch (...) {
    callback_status_ =
        internal::InternalError("cannot store the response", KV_ERROR_INFO());
    return 0;
  }
}

// Stores `size` bytes; `size` when taken, 0 on a failure (in
// `callback_status_`) or CURL_WRITEFUNC_PAUSE when there is no room.
std::size_t CurlImpl::TakeBodyBytes(char* data, std::size_t size) {
  // The first body bytes arriving while no buffer is set show that the headers are complete. A
  // response without a body does not get here; its wait ends through curl_closed_.
  if (!all_headers_received_ && !BufferHasRoom()) {
    all_headers_received_ = true;
    auto code = handle_.GetResponseCode();
    if (!code) {
      callback_status_ = std::move(code).status();
      return 0;
    }
    http_code_ = *code;
    // The peer is recorded while the handle is still held. The leading colon cannot occur in a
    // real HTTP field name, so the entry does not clash with a header from the server.
    received_headers_.emplace(":curl-peer", handle_.GetPeer());
    auto s = spill_.CopyFrom(absl::MakeConstSpan(data, size));
    if (!s.ok()) {
      callback_status_ = std::move(s);
      return 0;
    }
    return size;
  }
  // Bytes held in spill_ are older than this chunk and must reach the buffer first, or the body
  // would come out in the wrong order.
  if (BufferHasRoom()) {
    auto const moved = spill_.MoveTo(absl::MakeSpan(buffer_, buffer_room_));
    buffer_ += moved;
    buffer_room_ -= moved;
  }
  // A chunk is taken whole or not at all, since libcurl repeats all of it after a pause. With 100
  // bytes of room and 16 free in spill_, a chunk of 110 puts 100 in the buffer and 10 in spill_,
  // while one of 120 pauses the transfer.
  if (size > buffer_room_ + spill_.free()) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  auto const direct = std::min(buffer_room_, size);
  if (direct != 0) {
    std::memcpy(buffer_, data, direct);
    buffer_ += direct;
    buffer_room_ -= direct;
  }
  auto s = spill_.CopyFrom(absl::MakeConstSpan(data + direct, size - direct));
  if (!s.ok()) {
    callback_status_ = std::move(s);
    return 0;
  }
  return size;
}

// Lets libcurl do what it can without waiting and returns the number of transfers still running.
// When that is 0 it collects the result and detaches the easy handle. An unattached handle gives 0
// as well.
StatusOr<int> CurlImpl::PerformWork() {
  if (!in_multi_) return 0;
  int running = 0;
  CURLMcode r;
  {
    CurlSigpipeGuard guard(sigpipe_guard_);
    do {
      r = curl_multi_perform(multi_.get(), &running);
    } while (r == CURLM_CALL_MULTI_PERFORM);
  }
  if (r != CURLM_OK) return CurlMultiCodeToStatus(r, "PerformWork");
  if (running != 0) return running;
  int remaining = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &remaining)) {
    // This multi handle serves one easy handle at a time, so a message for another one means that
    // the bookkeeping is broken.
    if (msg->easy_handle != handle_.get()) {
      return Status(
          StatusCode::kUnknown,
          absl::StrCat("PerformWork",
                       " unknown handle returned by curl_multi_info_read()",
                       ", msg.msg=[", static_cast<int>(msg->msg), "]",
                       ", result=[", static_cast<int>(msg->data.result),
                       "]=", curl_easy_strerror(msg->data.result)));
    }
    // Copied first because the message does not survive curl_multi_remove_handle below.
    auto const result = msg->data.result;
    curl_closed_ = true;
    CURLMcode removed = CURLM_OK;
    if (in_multi_) {
      CurlSigpipeGuard guard(sigpipe_guard_);
      removed = curl_multi_remove_handle(multi_.get(), handle_.get());
      in_multi_ = false;
    }
    if (closing_) continue;
    // The callback's own status is preferred to libcurl's result: a body over the limit would
    // otherwise appear as a plain write error.
    if (!callback_status_.ok()) return callback_status_;
    if (result != CURLE_OK) {
      return internal::TransferFailureStatus(result, url_, "PerformWork");
    }
    if (removed != CURLM_OK) return CurlMultiCodeToStatus(removed, "PerformWork");
  }
  return 0;
}

// Alternates between running the transfer and waiting on its sockets until stop() holds, the
// transfer ends or something fails. The condition is tested first, so one that already holds costs
// no network work. A wait lasts at most 50 ms, after which the exit and the control are checked
// again.
template <typename Stop>
Status CurlImpl::PerformWorkUntil(Stop stop) {
  long const wait_ms = kBoundedWaitTimeoutMs;
  for (;;) {
    if (stop()) return Status();
    if (internal::ProcessThreads::Exiting()) {
      return internal::CancelledError(
          "The process is exiting",
          KV_ERROR_INFO().WithMetadata(internal::kCallStoppedKey,
                                       internal::kCallCancelled));
    }
    if (control_) {
      auto stopped = control_->Check();
      if (!stopped.ok()) return stopped;
    }
    handle_.FlushDebug("PerformWorkUntil");
    auto running = PerformWork();
    if (!running) {
      // A connect cut short by the call's deadline failed because of it.
      // libcurl's own timer was capped at the time left and may end the
      // transfer a moment before this clock reaches the deadline.
      if (control_) {
        // If a connect fails with 60 ms left, this waits those 60 ms and Check can then report the
        // deadline. With 500 ms left the transfer's own error is returned unless the control has
        // stopped for another reason.
        auto const remaining = control_->Remaining();
        if (remaining && *remaining <= kDeadlineSlack) {
          (void)control_->Wait(*remaining);
        }
        auto stopped = control_->Check();
        if (!stopped.ok()) return stopped;
      }
      return std::move(running).status();
    }
    // The condition is tested again because PerformWork may just have met it; waiting first would
    // delay data that is already in the buffer.
    if (*running == 0 || stop()) return Status();
    CURLMcode w;
    do {
      // errno is cleared so that an EINTR left by an earlier call is not taken for an interruption
      // of this wait. An interrupted wait is repeated.
      errno = 0;
      w = curl_multi_wait(multi_.get(), nullptr, 0, wait_ms, nullptr);
    } while (w == CURLM_UNRECOVERABLE_POLL && errno == EINTR);
    if (w != CURLM_OK) return CurlMultiCodeToStatus(w, "WaitForHandles");
  }
}

// The common end of a failed transfer. Connection details are captured first, while the easy
// handle is still held, and the handle is then discarded so that a connection in an unknown state
// is not reused.
Status CurlImpl::OnTransferError(RestContext& context, Status status) {
  handle_.CaptureMetadata(context);
  auto cleanup = CleanupHandles();
  ReleaseHandles(HandleDisposition::kDiscard);
  // The transfer is over; later reads return what is still held, then 0.
  curl_closed_ = true;
  // The original error takes precedence; a cleanup failure is returned only when there was none.
  if (status.ok()) return cleanup;
  return status;
}

// Detaches the easy handle from the multi handle and may be called repeatedly, since in_multi_ is
// cleared after the first time. This has to come before the handles go back to the factory.
Status CurlImpl::CleanupHandles() {
  // Both handles are present or both are gone; one without the other is reported as an internal
  // error and nothing is detached.
  if (handle_.empty() != !multi_) {
    return internal::InternalError(
        absl::StrCat("handles are inconsistent, multi_=",
                     absl::Hex(reinterpret_cast<std::uintptr_t>(multi_.get())),
                     ", handle_.handle_=",
                     absl::Hex(reinterpret_cast<std::uintptr_t>(handle_.get()))),
        KV_ERROR_INFO());
  }
  if (in_multi_) {
    CurlSigpipeGuard guard(sigpipe_guard_);
    (void)curl_multi_remove_handle(multi_.get(), handle_.get());
    in_multi_ = false;
  }
  // A paused handle is not resumed here: it is detached already and its
  // held data must not reach a caller buffer that may be gone.
  paused_ = false;
  return Status();
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
