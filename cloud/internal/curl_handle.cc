/*
 * Wraps one libcurl easy handle for a transfer and turns what libcurl reports into log text,
 * connection facts and `Status` values. A handle comes from a factory through MakeFromPool and
 * goes back through ReturnToPool or DiscardFromPool; one still held at destruction is freed by
 * Destroy. EnableLogging and SetSocketCallback register C callbacks together with pointers to heap
 * objects that the CurlHandle owns. The debug callback collects trace entries until FlushDebug
 * logs them. GetPeer, GetResponseCode and CaptureMetadata ask the easy handle itself, so they must
 * run before it is given back.
 */
#include "cloud/internal/curl_handle.h"

#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "cloud/internal/curl_sigpipe_guard.h"
#include "cloud/internal/strerror.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// ": Bearer " plus 32 token bytes.
constexpr std::size_t kBearerShown = 41;
// FindBearer compares this without regard to case and takes 1 off its sizeof to leave out the
// terminating null, which makes nine characters.
constexpr char kBearerMarker[] = ": bearer ";
constexpr char kCensored[] = "[censored]";

// Finds ": bearer " in any letter case.
std::size_t FindBearer(absl::string_view text) {
  auto const n = sizeof(kBearerMarker) - 1;
  // The test adds to i instead of subtracting from the unsigned size, so text shorter than the
  // marker simply skips the loop.
  for (std::size_t i = 0; i + n <= text.size(); ++i) {
    if (absl::EqualsIgnoreCase(text.substr(i, n), kBearerMarker)) return i;
  }
  return absl::string_view::npos;
}

// Names whose whole value RedactLine replaces, unlike `authorization`, where a bearer token keeps
// its first bytes.
bool IsCensoredName(absl::string_view name) {
  for (char const* n : {"proxy-authorization", "x-korv-api-key", "cookie"}) {
    if (absl::EqualsIgnoreCase(name, n)) return true;
  }
  return false;
}

// One line (with its "\n", if any) with credentials redacted.
void RedactLine(absl::string_view line, std::string& out) {
  absl::string_view body = line;
  absl::string_view end;
  if (absl::EndsWith(body, "\r\n")) {
    end = body.substr(body.size() - 2);
  } else if (absl::EndsWith(body, "\n")) {
    end = body.substr(body.size() - 1);
  }
  body.remove_suffix(end.size());
  // A line without a colon gets an empty name, which matches no header; only the bearer search can
  // still change it.
  auto colon = body.find(':');
  auto name = colon == absl::string_view::npos ? absl::string_view()
                                               : body.substr(0, colon);
  auto bearer = FindBearer(body);
  bool const authorization = absl::EqualsIgnoreCase(name, "authorization");
  // For `authorization`, bearer equals colon only when the value starts with the bearer scheme.
  // `Authorization: Basic abc` has its colon at 13 and no marker, so it becomes `Authorization:
  // [censored]` with its line ending put back.
  if (IsCensoredName(name) || (authorization && bearer != colon)) {
    absl::StrAppend(&out, name, ": ", kCensored, end);
    return;
  }
  if (bearer == absl::string_view::npos) {
    absl::StrAppend(&out, line);
    return;
  }
  // The token segment runs from ": bearer " to the line feed; the carriage
  // return counts as part of it.
  auto const newline = line.find('\n', bearer);
  auto const segment_end = newline == absl::string_view::npos ? line.size()
                                                              : newline;
  auto const segment = line.substr(bearer, segment_end - bearer);
  absl::StrAppend(&out, line.substr(0, bearer),
                  segment.substr(0, kBearerShown));
  // With a 40-byte token and a "\r\n" ending, the segment is 9 + 40 + 1 = 50 bytes: 41 are copied,
  // the truncation mark follows, the "\r" is lost with the cut part, and the "\n" is appended
  // below.
  if (segment.size() > kBearerShown) out += "...<truncated>...";
  absl::StrAppend(&out, line.substr(segment_end));
}

std::string Redact(absl::string_view data) {
  std::string out;
  // One call may carry several header lines, and a header is recognised by the name at the start
  // of its line, so each line is redacted alone. A last piece without a line feed is taken whole,
  // so every pass removes at least one byte and the loop ends.
  while (!data.empty()) {
    auto nl = data.find('\n');
    auto line = data.substr(0, nl == absl::string_view::npos ? data.size()
                                                             : nl + 1);
    RedactLine(line, out);
    data.remove_prefix(line.size());
  }
  return out;
}

// Runs inside libcurl, which is C, so no exception may leave it; one thrown here costs a trace
// entry, not the transfer. `userptr` is the DebugInfo that EnableLogging registered.
extern "C" int CurlHandleDebugCallback(CURL*, curl_infotype type, char* data,
                                       std::size_t size,
                                       void* userptr) noexcept {
  auto* info = static_cast<CurlHandle::DebugInfo*>(userptr);
  try {
    switch (type) {
      case CURLINFO_DATA_IN:
        ++info->recv_count;
        if (size == 0) ++info->recv_zero_count;
        break;
      case CURLINFO_DATA_OUT:
        ++info->send_count;
        if (size == 0) ++info->send_zero_count;
        break;
      default:
        break;
    }
    // `data` has no terminating null, so the view is built from its size.
    info->buffer += CurlTraceEntry(type, absl::string_view(data, size));
  } catch (...) {
  }
  return 0;
}

// libcurl calls this after creating a socket and before connecting it, early enough for the
// receive size to affect the window scale agreed in the TCP handshake. CURL_SOCKOPT_ERROR makes
// libcurl give up that connection.
extern "C" int RestCurlSetSocketOptions(void* userdata, curl_socket_t fd,
                                        curlsocktype purpose) noexcept {
  auto const* options = static_cast<SocketOptions const*>(userdata);
  if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
  try {
  auto set = [&](int option, std::size_t size, char const* what) {
    // Zero, the default in SocketOptions, leaves the system's own size in place.
    if (size == 0) return true;
    auto value = static_cast<int>(size);
    if (setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value)) == 0) {
      return true;
    }
    // Saved first, because the logging below may change errno.
    auto const e = errno;
    KV_LOG(ERROR) << "RestCurlSetSocketOptions" << "(): setting socket " << what
                  << " buffer size to " << size
                  << " error=" << internal::StrError(e) << " [" << e << "]";
    return false;
  };
  if (!set(SO_RCVBUF, options->recv_buffer_size, "recv")) {
    return CURL_SOCKOPT_ERROR;
  }
  if (!set(SO_SNDBUF, options->send_buffer_size, "send")) {
    return CURL_SOCKOPT_ERROR;
  }
  return CURL_SOCKOPT_OK;
  } catch (...) {
    return CURL_SOCKOPT_ERROR;
  }
}

// Sorts the codes in three steps: single codes with a status of their own, then listed codes and
// ranges that become kUnknown, then the rest, which becomes kUnavailable. So 28 gives
// kDeadlineExceeded, 60 lies within 58 to 64 and gives kUnknown, and 7 is in no group and gives
// kUnavailable.
StatusCode MapCurlCode(int code) {
  switch (code) {
    case 9:
      return StatusCode::kPermissionDenied;
    case 28:
      return StatusCode::kDeadlineExceeded;
    case 33:
      return StatusCode::kUnimplemented;
    case 36:
      return StatusCode::kInvalidArgument;
    case 42:
      return StatusCode::kAborted;
    case 78:
      return StatusCode::kNotFound;
    case 1: case 2: case 3: case 4: case 10: case 11: case 14: case 15:
    case 17: case 19: case 21: case 23: case 25: case 26: case 27: case 30:
    case 31: case 34: case 37: case 38: case 39: case 41: case 43: case 45:
    case 47: case 48: case 49: case 53: case 54:
      return StatusCode::kUnknown;
    default:
      break;
  }
  if ((code >= 58 && code <= 64) || (code >= 67 && code <= 77) ||
      (code >= 79 && code <= 88)) {
    return StatusCode::kUnknown;
  }
  return StatusCode::kUnavailable;
}

}  // namespace

Status CurlCodeToStatus(CURLcode code, char const* where) {
  if (code == CURLE_OK) return Status();
  return Status(MapCurlCode(static_cast<int>(code)),
                absl::StrCat(where, "() - CURL error [", static_cast<int>(code),
                             "]=", curl_easy_strerror(code)));
}

Status CurlMultiCodeToStatus(CURLMcode code, char const* where) {
  if (code == CURLM_OK) return Status();
  return Status(StatusCode::kUnknown,
                absl::StrCat(where, "() - CURL error [", static_cast<int>(code),
                             "]=", curl_multi_strerror(code)));
}

std::string CurlTraceEntry(curl_infotype type, absl::string_view data) {
  switch (type) {
    case CURLINFO_TEXT:
      return "== curl(Info): " + Redact(data);
    case CURLINFO_HEADER_IN:
      return absl::StrCat("<< curl(Recv Header): ", data);
    case CURLINFO_HEADER_OUT:
      return ">> curl(Send Header): " + Redact(data);
    case CURLINFO_DATA_IN:
      return absl::StrCat("<< curl(Recv Data): size=", data.size(), "\n");
    case CURLINFO_DATA_OUT:
      return absl::StrCat(">> curl(Send Data): size=", data.size(), "\n");
    default:
      return {};
  }
}

StatusOr<CurlHandle> CurlHandle::MakeFromPool(CurlHandleFactory& factory) {
  auto handle = factory.CreateHandle();
  if (!handle) return std::move(handle).status();
  return CurlHandle(*std::move(handle));
}

// `h` is taken by value: once its easy handle has moved to the factory, the destructor of `h`
// still writes out a pending trace but finds no handle to free.
void CurlHandle::ReturnToPool(CurlHandleFactory& factory, CurlHandle h) {
  factory.CleanupHandle(std::move(h.handle_), HandleDisposition::kKeep);
}

void CurlHandle::DiscardFromPool(CurlHandleFactory& factory, CurlHandle h) {
  factory.CleanupHandle(std::move(h.handle_), HandleDisposition::kDiscard);
}

// The source is left with null pointers, so its destructor neither logs nor frees anything.
CurlHandle::CurlHandle(CurlHandle&&) noexcept = default;

CurlHandle& CurlHandle::operator=(CurlHandle&& rhs) noexcept {
  if (this != &rhs) {
    // Runs before the members are replaced, so the old trace is flushed and the old handle is
    // freed under this object's own guard setting, not that of `rhs`.
    Destroy();
    handle_ = std::move(rhs.handle_);
    debug_info_ = std::move(rhs.debug_info_);
    socket_options_ = std::move(rhs.socket_options_);
    sigpipe_guard_ = rhs.sigpipe_guard_;
  }
  return *this;
}

CurlHandle::~CurlHandle() { Destroy(); }

void CurlHandle::Destroy() {
  FlushDebug("~CurlHandle");
  debug_info_.reset();
  if (handle_) {
    // Freeing an easy handle can close connections, and a TLS shutdown message written to a peer
    // that is gone would raise SIGPIPE.
    CurlSigpipeGuard guard(sigpipe_guard_);
    handle_.reset();
  }
}

// Each call with true starts an empty trace and drops one not yet flushed. A call with false only
// unregisters the callback; entries already collected stay until the next flush.
void CurlHandle::EnableLogging(bool enabled) {
  if (enabled) {
    debug_info_ = std::make_shared<DebugInfo>();
    (void)SetOption(CURLOPT_DEBUGDATA, debug_info_.get());
    (void)SetOption(CURLOPT_DEBUGFUNCTION, &CurlHandleDebugCallback);
    (void)SetOption(CURLOPT_VERBOSE, 1L);
    return;
  }
  (void)SetOption(CURLOPT_DEBUGDATA, nullptr);
  (void)SetOption(CURLOPT_DEBUGFUNCTION, nullptr);
  (void)SetOption(CURLOPT_VERBOSE, 0L);
}

// Keeps a copy, so the caller's object may go away. The sizes apply to sockets opened later; a
// connection that libcurl reuses does not pass through the callback again.
void CurlHandle::SetSocketCallback(SocketOptions const& options) {
  socket_options_ = std::make_unique<SocketOptions>(options);
  (void)SetOption(CURLOPT_SOCKOPTDATA, socket_options_.get());
  (void)SetOption(CURLOPT_SOCKOPTFUNCTION, &RestCurlSetSocketOptions);
}

// curl_easy_getinfo is variadic and writes through the pointer it gets, so each lambda must
// declare the exact type libcurl uses for its group: char*, long or curl_off_t. A failed query or
// an empty CurlHandle gives nullopt for that fact.
void CurlHandle::CaptureMetadata(RestContext& context) const {
  auto* h = handle_.get();
  auto text = [h](CURLINFO info) -> std::optional<std::string> {
    char* value = nullptr;
    if (h != nullptr && curl_easy_getinfo(h, info, &value) == CURLE_OK &&
        value != nullptr) {
      // Copied because the string belongs to libcurl and lasts no longer than the handle.
      return std::string(value);
    }
    return std::nullopt;
  };
  auto number = [h](CURLINFO info) -> std::optional<std::int32_t> {
    long value = 0;
    if (h != nullptr && curl_easy_getinfo(h, info, &value) == CURLE_OK) {
      return static_cast<std::int32_t>(value);
    }
    return std::nullopt;
  };
  auto time = [h](CURLINFO info) -> std::optional<std::chrono::microseconds> {
    curl_off_t value = 0;
    if (h != nullptr && curl_easy_getinfo(h, info, &value) == CURLE_OK) {
      // The _TIME_T values are whole microseconds already, so 1500 means 1.5 ms.
      return std::chrono::microseconds(value);
    }
    return std::nullopt;
  };
  context.ClearConnectionFacts();
  context.set_local_ip_address(text(CURLINFO_LOCAL_IP));
  context.set_local_port(number(CURLINFO_LOCAL_PORT));
  context.set_primary_ip_address(text(CURLINFO_PRIMARY_IP));
  context.set_primary_port(number(CURLINFO_PRIMARY_PORT));
  context.set_namelookup_time(time(CURLINFO_NAMELOOKUP_TIME_T));
  context.set_connect_time(time(CURLINFO_CONNECT_TIME_T));
  context.set_appconnect_time(time(CURLINFO_APPCONNECT_TIME_T));
}

std::string CurlHandle::GetPeer() const {
  char* ip = nullptr;
  if (handle_ &&
      curl_easy_getinfo(handle_.get(), CURLINFO_PRIMARY_IP, &ip) == CURLE_OK &&
      ip != nullptr) {
    return ip;
  }
  return "[error-fetching-peer]";
}

// libcurl reports 0 while no response code has been received, and that 0 is returned as a success.
StatusOr<int> CurlHandle::GetResponseCode() const {
  long code = 0;
  auto e = curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code);
  if (e != CURLE_OK) return CurlCodeToStatus(e, "GetResponseCode");
  return static_cast<int>(code);
}

void CurlHandle::FlushDebug(char const* where) {
  if (!debug_info_ || debug_info_->buffer.empty()) return;
  auto& d = *debug_info_;
  KV_LOG(DEBUG) << where << " recv_count=" << d.recv_count << " ("
                << d.recv_zero_count << " with no data), send_count="
                << d.send_count << " (" << d.send_zero_count
                << " with no data).";
  KV_LOG(DEBUG) << where << " " << d.buffer;
  // Buffer and counters restart together, so the next flush counts only what came after this one.
  // The DebugInfo object itself stays, as libcurl still holds its address.
  d.buffer.clear();
  d.recv_zero_count = 0;
  d.recv_count = 0;
  d.send_zero_count = 0;
  d.send_count = 0;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
