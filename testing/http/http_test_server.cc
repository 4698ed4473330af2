/*
 * Accepts plain and TLS connections on two listener threads and serves each connection on a thread
 * of its own, one request after another. For a request, control runs from ServeOne through Match,
 * ReadBody, the route's handler and WriteResponse; false from a read or write step closes the
 * connection. Routes, records, open descriptors and the stop and release flags are shared under
 * one mutex, and one condition variable serves waiting tests, delays and stalls. The public class
 * forwards to Impl, whose destructor stops accepting before it ends and joins the connections.
 */
#include "testing/http/http_test_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "absl/strings/ascii.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_split.h"
#include "absl/strings/strip.h"
#include "testing/http/test_socket.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

// Codes outside the table still get a complete status line: 202 goes out as "HTTP/1.1 202 Status".
char const* ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 407:
      return "Proxy Authentication Required";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// For these answers the client stops reading at the blank line after the headers. Body bytes sent
// anyway would be taken for the start of the next answer on a kept-alive connection, so
// WriteResponse uses this both to add no framing header and to skip the body.
bool HasNoBody(int status, std::string const& method) {
  return method == "HEAD" || status == 204 || status == 304 ||
         (status >= 100 && status < 200);
}

std::string TrimLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

// Lowering the argument is enough, because ServeOne stores the names in lower case. An absent
// header and one with an empty value both give an empty string; HasHeader tells them apart.
std::string HttpTestRequest::Header(std::string const& name) const {
  auto it = headers.find(absl::AsciiStrToLower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool HttpTestRequest::HasHeader(std::string const& name) const {
  return headers.count(absl::AsciiStrToLower(name)) != 0;
}

std::vector<std::string> HttpTestRequest::HeaderValues(
    std::string const& name) const {
  std::vector<std::string> out;
  // A multimap keeps equal keys in insertion order, and ServeOne inserts in arrival order, so the
  // values come out as they were sent.
  auto range = headers.equal_range(absl::AsciiStrToLower(name));
  for (auto it = range.first; it != range.second; ++it) {
    out.push_back(it->second);
  }
  return out;
}

// Sets no length: WriteResponse works out the framing when it sends, so a handler can still turn
// on `chunked` after this returns.
HttpTestResponse HttpTestResponse::Text(int status, std::string body) {
  HttpTestResponse r;
  r.status = status;
  r.headers.emplace_back("content-type", "text/plain");
  r.body = std::move(body);
  return r;
}

HttpTestResponse HttpTestResponse::Json(int status, std::string body) {
  HttpTestResponse r;
  r.status = status;
  r.headers.emplace_back("content-type", "application/json");
  r.body = std::move(body);
  return r;
}

class HttpTestServer::Impl {
 public:
  Impl(TestPki const& pki, Config const& config)
      : plain_(config.plain_port), tls_(config.tls_port) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (ctx_ == nullptr ||
        SSL_CTX_use_certificate(ctx_, pki.server().certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx_, pki.server().key.get()) != 1) {
      ERR_clear_error();
      // The destructor does not run when a constructor throws, so the context is freed here. No
      // thread has been started yet that would need joining.
      if (ctx_ != nullptr) SSL_CTX_free(ctx_);
      throw std::runtime_error("HttpTestServer: cannot set up TLS");
    }
    // A client that closes its socket without a TLS close_notify then counts as an ordinary end of
    // stream, not as an error.
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (config.require_client_certificate) {
      // The store decides which client certificates verify; the client CA list only tells the
      // client which issuer is wanted.
      X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx_),
                          pki.ca().certificate.get());
      SSL_CTX_add_client_CA(ctx_, pki.ca().certificate.get());
      // SSL_VERIFY_PEER alone would ask for a certificate but accept a client that sends none; the
      // second flag makes that handshake fail.
      SSL_CTX_set_verify(ctx_,
                         SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                         nullptr);
    }
    default_handler_ = [](HttpTestRequest const&) {
      return HttpTestResponse::Text(404, "not found");
    };
    // Started last, since the accept threads use ctx_ and default_handler_ as soon as a client
    // connects.
    acceptors_.emplace_back([this] { AcceptLoop(plain_, false); });
    acceptors_.emplace_back([this] { AcceptLoop(tls_, true); });
  }

  // The order matters: the acceptors are joined first so that no connection can be added any more,
  // then the remaining sockets are shut down to end blocked reads and writes, and the TLS context
  // is freed once no thread can use it.
  ~Impl() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stopping_ = true;
    }
    // Threads waiting in Hold see stopping_ and give up, so a long delay or a stall does not hold
    // up the joins.
    cv_.notify_all();
    plain_.Wake();
    tls_.Wake();
    for (auto& t : acceptors_) t.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lk(mu_);
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
      // The threads are moved out and joined without the lock, because Serve needs mu_ to take its
      // descriptor out of open_fds_ before it can finish. Joining under the lock would deadlock.
      threads.swap(connections_);
    }
    for (auto& t : threads) t.join();
    SSL_CTX_free(ctx_);
  }

  int plain_port() const { return plain_.port(); }
  int tls_port() const { return tls_.port(); }

  // A route is identified by the literal pair of method and path, so "/a" and "/a*" are two
  // routes. Replacing in place keeps one route per pair, which also keeps the scores in Match free
  // of ties.
  void AddRoute(HttpTestRoute route) {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto& r : routes_) {
      if (r.method == route.method && r.path == route.path) {
        r = std::move(route);
        return;
      }
    }
    routes_.push_back(std::move(route));
  }

  void SetDefaultHandler(HttpTestHandler handler) {
    std::lock_guard<std::mutex> lk(mu_);
    default_handler_ = std::move(handler);
  }

  void ReleaseStalled() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      // Nothing clears this flag again, so later answers with `stall_after_headers` pass without
      // holding.
      released_ = true;
    }
    cv_.notify_all();
  }

  std::vector<HttpTestRequest> Requests() const {
    std::lock_guard<std::mutex> lk(mu_);
    return requests_;
  }

  // Has no timeout and does not look at stopping_. After ClearRequests the count starts from zero,
  // so WaitForRequests(1) then needs a request recorded after the clearing.
  std::vector<HttpTestRequest> WaitForRequests(std::size_t count) const {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [&] { return requests_.size() >= count; });
    return requests_;
  }

  std::uint64_t ConnectionCount() const {
    std::lock_guard<std::mutex> lk(mu_);
    return connection_count_;
  }

  void ClearRequests() {
    std::lock_guard<std::mutex> lk(mu_);
    requests_.clear();
  }

 private:
  void AcceptLoop(TestListener& listener, bool tls) {
    BlockSigpipeOnThisThread();
    for (;;) {
      int fd = listener.Accept();
      if (fd < 0) return;
      // The check of stopping_ and the registration share one locked section, and the descriptor
      // is in the set before its thread exists. The destructor therefore finds each connection
      // registered here, and Serve cannot erase a descriptor before it was inserted.
      std::lock_guard<std::mutex> lk(mu_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      open_fds_.insert(fd);
      // Counted before the TLS handshake, so a client that fails it still raises ConnectionCount.
      auto id = ++connection_count_;
      connections_.emplace_back([this, fd, tls, id] { Serve(fd, tls, id); });
    }
  }

  void Serve(int fd, bool tls, std::uint64_t id) {
    BlockSigpipeOnThisThread();
    std::string subject;
    auto stream = tls ? MakeTlsServerStream(fd, ctx_, &subject)
                      : MakePlainStream(fd);
    if (stream) {
      while (ServeOne(*stream, tls, id, subject)) {
      }
    }
    std::lock_guard<std::mutex> lk(mu_);
    open_fds_.erase(fd);
    // The stream closes the descriptor only after it left the set, so the
    // destructor never shuts down a number that was reused.
    stream.reset();
  }

  // Returns a copy made under the lock, so the handler can run without mu_ while a test adds or
  // replaces routes.
  HttpTestRoute Match(std::string const& method, std::string const& path) {
    std::lock_guard<std::mutex> lk(mu_);
    HttpTestRoute const* best = nullptr;
    std::size_t best_score = 0;
    for (auto const& r : routes_) {
      if (!r.method.empty() && r.method != method) continue;
      std::size_t score = 0;
      if (!r.path.empty() && r.path.back() == '*') {
        auto prefix = absl::string_view(r.path).substr(0, r.path.size() - 1);
        if (!absl::StartsWith(path, prefix)) continue;
        score = 4 * prefix.size() + 1;
      } else {
        if (r.path != path) continue;
        score = 4 * r.path.size() + 3;
      }
      if (!r.method.empty()) ++score;
      if (best == nullptr || score > best_score) {
        best = &r;
        best_score = score;
      }
    }
    if (best != nullptr) return *best;
    HttpTestRoute fallback;
    fallback.handler = default_handler_;
    return fallback;
  }

  void Record(HttpTestRequest const& request) {
    {
      std::lock_guard<std::mutex> lk(mu_);
      requests_.push_back(request);
    }
    cv_.notify_all();
  }

  // Reads one request and answers it; false when the connection is done.
  bool ServeOne(TestStream& s, bool tls, std::uint64_t id,
                std::string const& subject) {
    auto line = s.ReadLine();
    while (line && *line == "\r\n") line = s.ReadLine();
    if (!line) return false;
    // At most two splits, so "GET /a HTTP/1.1" gives three parts. A line with fewer ends the
    // connection with neither an answer nor a record.
    std::vector<std::string> parts =
        absl::StrSplit(TrimLineEnd(*line), absl::MaxSplits(' ', 2));
    if (parts.size() != 3) return false;
    HttpTestRequest req;
    req.method = parts[0];
    req.target = parts[1];
    req.tls = tls;
    req.connection_id = id;
    req.client_certificate_subject = subject;
    // "/v1/exact?a=1" gives the path "/v1/exact" and the query "a=1"; without a '?' the path is
    // the whole target. Routes are matched on the path alone.
    auto q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    for (;;) {
      auto h = s.ReadLine();
      if (!h) return false;
      if (*h == "\r\n") break;
      auto text = TrimLineEnd(*h);
      auto colon = text.find(':');
      if (colon == std::string::npos) return false;
      req.headers.emplace(
          absl::AsciiStrToLower(text.substr(0, colon)),
          std::string(absl::StripAsciiWhitespace(text.substr(colon + 1))));
    }
    // Looked up before the body is read, because the route's `close_after_body_bytes` limits what
    // ReadBody takes.
    auto route = Match(req.method, req.path);
    // A client that sent this header may hold its body back until it sees the interim answer, so
    // that has to go out before the first body read.
    if (absl::EqualsIgnoreCase(req.Header("expect"), "100-continue")) {
      if (!s.WriteAll("HTTP/1.1 100 Continue\r\n\r\n")) return false;
    }
    if (!ReadBody(s, req, route)) return false;
    HttpTestResponse response;
    try {
      // Runs without mu_, so a handler may call back into the server. Handlers of different
      // connections can run at the same time and must guard state they share.
      response = route.handler(req);
    } catch (std::exception const& e) {
      // A failing handler answers 500 instead of ending the test process.
      response = HttpTestResponse::Text(500, e.what());
    }
    if (!WriteResponse(s, req, response)) return false;
    if (response.close_connection) return false;
    return !absl::EqualsIgnoreCase(req.Header("connection"), "close");
  }

  // False when the connection must close (a short body, or the route's
  // close-during-upload knob); the request is recorded either way once its
  // headers are in.
  bool ReadBody(TestStream& s, HttpTestRequest& req,
                HttpTestRoute const& route) {
    // With a limit set the result is false even for a body shorter than the limit, so such a
    // route's handler is not called.
    auto const limit = route.close_after_body_bytes;
    if (absl::EqualsIgnoreCase(req.Header("transfer-encoding"), "chunked")) {
      for (;;) {
        auto size_line = s.ReadLine();
        std::uint64_t size = 0;
        // Text from ';' on is a chunk extension and is dropped: "1a;x=1" announces 26 bytes.
        if (!size_line ||
            !absl::SimpleHexAtoi(absl::StripAsciiWhitespace(
                                     TrimLineEnd(*size_line).substr(
                                         0, size_line->find(';'))),
                                 &size)) {
          Record(req);
          return false;
        }
        if (size == 0) {
          // Trailer lines after the last chunk are read and discarded, or ServeOne would take them
          // for the next request line.
          while (auto t = s.ReadLine()) {
            if (*t == "\r\n") break;
          }
          break;
        }
        auto data = s.ReadExactly(size);
        auto crlf = s.ReadExactly(2);
        if (!data || !crlf) {
          Record(req);
          return false;
        }
        req.body += *data;
        if (limit && req.body.size() >= *limit) {
          // Chunks are read whole and can overshoot the limit: with a limit of 10, a first chunk
          // of 16 bytes is cut back to 10 for the record.
          req.body.resize(*limit);
          Record(req);
          return false;
        }
      }
      Record(req);
      return !limit;
    }
    std::uint64_t length = 0;
    auto cl = req.Header("content-length");
    if (!cl.empty() && !absl::SimpleAtoi(cl, &length)) {
      Record(req);
      return false;
    }
    // A content-length of 4194304 with a limit of 10 reads 10 bytes and leaves the rest on the
    // socket. Without the header the length is 0.
    auto want = limit ? std::min<std::uint64_t>(length, *limit) : length;
    auto data = s.ReadExactly(want);
    if (data) req.body = *std::move(data);
    Record(req);
    return data.has_value() && !limit;
  }

  // Waits until the server stops or, with `stall`, until released; false
  // when stopping.
  bool Hold(std::chrono::milliseconds delay, bool stall) {
    std::unique_lock<std::mutex> lk(mu_);
    if (stall) {
      cv_.wait(lk, [this] { return stopping_ || released_; });
    } else if (delay.count() > 0) {
      // Only stopping_ ends this wait early; ReleaseStalled wakes the thread but does not shorten
      // a delay.
      cv_.wait_for(lk, delay, [this] { return stopping_; });
    }
    return !stopping_;
  }

  // False makes ServeOne close the connection. The knobs apply in the order of the code: a reset
  // returns before the stall is looked at, and an answer without a body returns before the drop
  // and endless knobs.
  bool WriteResponse(TestStream& s, HttpTestRequest const& req,
                     HttpTestResponse const& r) {
    if (r.delay.count() > 0 && !Hold(r.delay, false)) return false;
    for (int interim : r.interim_statuses) {
      if (!s.WriteAll(absl::StrCat("HTTP/1.1 ", interim, " ",
                                   ReasonPhrase(interim), "\r\n\r\n"))) {
        return false;
      }
    }
    std::string head =
        absl::StrCat("HTTP/1.1 ", r.status, " ", ReasonPhrase(r.status), "\r\n");
    bool has_length = false;
    bool has_connection = false;
    // A length or transfer-encoding given by the handler suppresses the automatic one and is not
    // compared with the body.
    for (auto const& h : r.headers) {
      if (absl::EqualsIgnoreCase(h.first, "content-length") ||
          absl::EqualsIgnoreCase(h.first, "transfer-encoding")) {
        has_length = true;
      }
      if (absl::EqualsIgnoreCase(h.first, "connection")) has_connection = true;
      absl::StrAppend(&head, h.first, ": ", h.second, "\r\n");
    }
    bool const no_body = HasNoBody(r.status, req.method);
    if (!has_length && !no_body) {
      if (r.chunked) {
        absl::StrAppend(&head, "transfer-encoding: chunked\r\n");
      } else {
        // Announces the full size even when `drop_after_body_bytes` cuts the body, which is how
        // the client notices that bytes are missing.
        absl::StrAppend(&head, "content-length: ", r.body.size(), "\r\n");
      }
    }
    if (r.close_connection && !has_connection) {
      absl::StrAppend(&head, "connection: close\r\n");
    }
    head += "\r\n";
    if (r.reset_after_bytes) {
      // The first bytes of the plain answer, then a reset (an RST, not a
      // clean end of stream) once the stream closes.
      auto const whole = head + r.body;
      auto const n = std::min(*r.reset_after_bytes, whole.size());
      if (n > 0) s.WriteAll(absl::string_view(whole).substr(0, n));
      // Lingering switched on with a timeout of 0 turns the close into an RST. The close itself
      // happens in Serve, after the false below ends its loop.
      linger const reset{1, 0};
      ::setsockopt(s.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
      return false;
    }
    if (!s.WriteAll(head)) return false;
    if (r.stall_after_headers && !Hold({}, true)) return false;
    if (no_body) return true;

    // With the drop knob only the first bytes go out (whole chunks when
    // chunked, with no terminating chunk), then the connection closes.
    auto body = absl::string_view(r.body);
    bool const drop = r.drop_after_body_bytes.has_value();
    if (drop) body = body.substr(0, *r.drop_after_body_bytes);
    // At least 1, so the loop step is not zero. An empty body skips the loop, so no zero-size
    // chunk is written ahead of the terminating one.
    auto const piece =
        r.piece_size == 0 ? std::max<std::size_t>(1, body.size()) : r.piece_size;
    for (std::size_t offset = 0; offset < body.size(); offset += piece) {
      if (offset != 0 && r.piece_pause.count() > 0 &&
          !Hold(r.piece_pause, false)) {
        return false;
      }
      auto chunk = body.substr(offset, piece);
      std::string out;
      if (r.chunked) absl::StrAppend(&out, absl::Hex(chunk.size()), "\r\n");
      out.append(chunk.data(), chunk.size());
      if (r.chunked) out += "\r\n";
      if (!s.WriteAll(out)) return false;
    }
    if (drop) return false;
    if (r.endless_body) return WriteEndlessBody(s, r);
    if (r.chunked) return s.WriteAll("0\r\n\r\n");
    return true;
  }

  // Repeats the body until a write fails or the server stops; always false
  // (the connection cannot carry another answer).
  bool WriteEndlessBody(TestStream& s, HttpTestResponse const& r) {
    std::string const unit = r.body.empty() ? std::string(1, ' ') : r.body;
    // Large writes, so that a client sees many bytes quickly.
    std::string piece;
    while (piece.size() < 64 * 1024) piece += unit;
    // The framed piece is built once and reused. A body of 1000 bytes is repeated 66 times to pass
    // 65536, which makes 66000 bytes and the chunk size line "101d0".
    std::string out;
    if (r.chunked) absl::StrAppend(&out, absl::Hex(piece.size()), "\r\n");
    out += piece;
    if (r.chunked) out += "\r\n";
    for (;;) {
      {
        std::lock_guard<std::mutex> lk(mu_);
        if (stopping_) return false;
      }
      if (!s.WriteAll(out)) return false;
    }
  }

  TestListener plain_;
  TestListener tls_;
  SSL_CTX* ctx_ = nullptr;
  // Guards the mutable state below except acceptors_, which only the constructor and destructor
  // touch.
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool stopping_ = false;
  bool released_ = false;
  std::uint64_t connection_count_ = 0;
  std::vector<HttpTestRoute> routes_;
  HttpTestHandler default_handler_;
  std::vector<HttpTestRequest> requests_;
  // Descriptors of connections still being served, kept so that the destructor can shut them down.
  std::set<int> open_fds_;
  std::vector<std::thread> connections_;
  std::vector<std::thread> acceptors_;
};

HttpTestServer::HttpTestServer() : HttpTestServer(Config{}) {}

// pki_ is declared before impl_ and so is set when Impl reads it. A PKI passed in is only pointed
// to and must outlive the use of pki().
HttpTestServer::HttpTestServer(Config config)
    : pki_(config.pki != nullptr ? config.pki : &TestPki::Default()),
      impl_(std::make_unique<Impl>(*pki_, config)) {}

// Defined here, where Impl is complete, as the unique_ptr needs for deleting it.
HttpTestServer::~HttpTestServer() = default;

int HttpTestServer::plain_port() const { return impl_->plain_port(); }
int HttpTestServer::tls_port() const { return impl_->tls_port(); }

std::string HttpTestServer::plain_url() const {
  return absl::StrCat("http://127.0.0.1:", plain_port());
}
std::string HttpTestServer::tls_url() const {
  return absl::StrCat("https://127.0.0.1:", tls_port());
}
std::string HttpTestServer::tls_localhost_url() const {
  return absl::StrCat("https://localhost:", tls_port());
}

void HttpTestServer::Route(std::string method, std::string path,
                           HttpTestHandler handler) {
  HttpTestRoute r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.handler = std::move(handler);
  impl_->AddRoute(std::move(r));
}

void HttpTestServer::Route(HttpTestRoute route) {
  // Lets a route that exists only for its `close_after_body_bytes` be mounted without a handler.
  if (!route.handler) {
    route.handler = [](HttpTestRequest const&) {
      return HttpTestResponse::Text(200, "");
    };
  }
  impl_->AddRoute(std::move(route));
}

void HttpTestServer::SetDefaultHandler(HttpTestHandler handler) {
  impl_->SetDefaultHandler(std::move(handler));
}

void HttpTestServer::ReleaseStalled() { impl_->ReleaseStalled(); }

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
  return impl_->Requests();
}

std::size_t HttpTestServer::RequestCount() const {
  return impl_->Requests().size();
}

std::vector<HttpTestRequest> HttpTestServer::WaitForRequests(
    std::size_t count) const {
  return impl_->WaitForRequests(count);
}

std::uint64_t HttpTestServer::ConnectionCount() const {
  return impl_->ConnectionCount();
}

void HttpTestServer::ClearRequests() { impl_->ClearRequests(); }

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
