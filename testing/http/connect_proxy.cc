#include "testing/http/connect_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "absl/strings/ascii.h"
#include "absl/strings/escaping.h"
#include "absl/strings/match.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "absl/strings/strip.h"
#include "testing/http/test_socket.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

std::string TrimLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

// Splits "host:port"; false for a malformed authority or a target that is
// not loopback.
bool ParseLoopbackAuthority(absl::string_view authority, std::string& host,
                            int& port) {
  // Splits at the last colon: "localhost:8080" gives host "localhost" and port 8080. The host is
  // compared as text, without a lookup.
  auto colon = authority.rfind(':');
  if (colon == absl::string_view::npos) return false;
  host = std::string(authority.substr(0, colon));
  if (!absl::SimpleAtoi(authority.substr(colon + 1), &port)) return false;
  return host == "127.0.0.1" || host == "localhost";
}

}  // namespace

class ConnectProxy::Impl {
 public:
  explicit Impl(Config config) : config_(std::move(config)) {
    // Started in the constructor's body, when all the members the thread uses already exist.
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  // The order matters. The acceptor is joined first, so no thread can be added afterwards. The
  // sockets are then shut down to end blocking calls, and the threads are joined without `mu_`,
  // which they still need for `Unregister`.
  ~Impl() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stopping_ = true;
    }
    listener_.Wake();
    acceptor_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lk(mu_);
      // `shutdown` wakes a thread blocked on the socket but keeps the descriptor number taken, so
      // it cannot be reused while that thread still holds it.
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

  int port() const { return listener_.port(); }

  std::vector<ProxyRequestRecord> Records() const {
    std::lock_guard<std::mutex> lk(mu_);
    return records_;
  }

  // Has no timeout: it blocks for as long as fewer than `count` requests have arrived.
  std::vector<ProxyRequestRecord> WaitForRecords(std::size_t count) const {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [&] { return records_.size() >= count; });
    return records_;
  }

 private:
  void AcceptLoop() {
    // Writing to a closed peer raises SIGPIPE, which by default ends the process, so every thread
    // that writes makes this call for itself.
    BlockSigpipeOnThisThread();
    for (;;) {
      int fd = listener_.Accept();
      if (fd < 0) return;
      std::lock_guard<std::mutex> lk(mu_);
      // Catches a client accepted just as the destructor sets the flag. Otherwise the socket and
      // its thread are added under one lock, so the destructor sees both or neither.
      if (stopping_) {
        ::close(fd);
        return;
      }
      open_fds_.insert(fd);
      threads_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // With neither name nor password configured, everyone is let in. If only one is set, the other
  // counts as empty: user "u" alone expects the Base64 of "u:", which is "dTo=".
  bool Authorized(ProxyRequestRecord const& r) const {
    if (!config_.username && !config_.password) return true;
    auto expected = "Basic " + absl::Base64Escape(config_.username.value_or("") +
                                                  ":" +
                                                  config_.password.value_or(""));
    auto it = r.headers.find("proxy-authorization");
    return it != r.headers.end() && it->second == expected;
  }

  // Fails once stopping has begun, because a socket added after the destructor's shutdown loop
  // would never be woken and the join would hang.
  bool Register(int fd) {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopping_) return false;
    open_fds_.insert(fd);
    return true;
  }

  void Unregister(int fd) {
    std::lock_guard<std::mutex> lk(mu_);
    open_fds_.erase(fd);
  }

  void Serve(int fd) {
    BlockSigpipeOnThisThread();
    auto client = MakePlainStream(fd);
    ServeClient(*client);
    // Removed while `client` still exists, so the destructor cannot shut down a number that has
    // since been reused.
    Unregister(fd);
  }

  void ServeClient(TestStream& client) {
    auto line = client.ReadLine();
    if (!line) return;
    ProxyRequestRecord record;
    record.request_line = TrimLineEnd(*line);
    std::string head_rest;
    for (;;) {
      auto h = client.ReadLine();
      // A head cut off before its blank line is dropped without a record.
      if (!h) return;
      if (*h == "\r\n") break;
      auto text = TrimLineEnd(*h);
      auto colon = text.find(':');
      if (colon == std::string::npos) return;
      auto name = absl::AsciiStrToLower(text.substr(0, colon));
      record.headers.emplace(
          name, std::string(absl::StripAsciiWhitespace(text.substr(colon + 1))));
      // The `proxy-` headers are meant for this hop, so they are recorded but not sent on. The
      // other lines are kept exactly as received.
      if (!absl::StartsWith(name, "proxy-")) head_rest += *h;
    }
    record.authorized = Authorized(record);
    {
      std::lock_guard<std::mutex> lk(mu_);
      // Recorded before any reply and even when unauthorized, so tests can inspect refused
      // requests as well.
      records_.push_back(record);
    }
    cv_.notify_all();
    if (!record.authorized) {
      client.WriteAll(
          "HTTP/1.1 407 Proxy Authentication Required\r\n"
          "proxy-authenticate: Basic realm=\"test\"\r\n"
          "content-length: 0\r\nconnection: close\r\n\r\n");
      return;
    }
    std::vector<std::string> parts =
        absl::StrSplit(record.request_line, absl::MaxSplits(' ', 2));
    if (parts.size() != 3) return;
    std::string host;
    int port = 0;
    std::string forward;
    if (parts[0] == "CONNECT") {
      if (!ParseLoopbackAuthority(parts[1], host, port)) {
        client.WriteAll("HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n");
        return;
      }
    } else {
      // "GET http://127.0.0.1:port/path HTTP/1.1": forward in origin form.
      absl::string_view url = parts[1];
      if (!absl::ConsumePrefix(&url, "http://")) return;
      auto slash = url.find('/');
      auto authority = url.substr(0, slash);
      auto path = slash == absl::string_view::npos ? absl::string_view("/")
                                                   : url.substr(slash);
      if (!ParseLoopbackAuthority(authority, host, port)) return;
      forward = parts[0] + " " + std::string(path) + " " + parts[2] + "\r\n" +
                head_rest + "\r\n";
    }
    int target_fd = ConnectTcp(host, port);
    if (target_fd < 0) {
      client.WriteAll("HTTP/1.1 502 Bad Gateway\r\ncontent-length: 0\r\n\r\n");
      return;
    }
    if (!Register(target_fd)) {
      ::close(target_fd);
      return;
    }
    auto target = MakePlainStream(target_fd);
    // A CONNECT client is told the tunnel is open and the target sees nothing of the request.
    // Otherwise the target gets the rebuilt head, and its answer travels back through `Relay`.
    bool ok = parts[0] == "CONNECT"
                  ? client.WriteAll("HTTP/1.1 200 Connection established\r\n\r\n")
                  : target->WriteAll(forward);
    if (ok) Relay(client, *target);
    Unregister(target_fd);
  }

  // Copies bytes both ways until either side closes.
  static void Relay(TestStream& a, TestStream& b) {
    // Bytes the client sent right behind the head may already sit in the stream's buffer, where
    // `poll` cannot see them, so they are passed on first.
    if (a.HasBuffered() && !b.WriteAll(a.ReadAvailable())) return;
    for (;;) {
      pollfd fds[2] = {{a.fd(), POLLIN, 0}, {b.fd(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      for (int i = 0; i < 2; ++i) {
        // Hang-ups and errors are read as well, so that a closed side shows up as empty data and
        // ends the loop.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          auto& from = i == 0 ? a : b;
          auto& to = i == 0 ? b : a;
          auto data = from.ReadAvailable();
          if (data.empty() || !to.WriteAll(data)) return;
        }
      }
    }
  }

  Config config_;
  TestListener listener_;
  // Mutable so that the const readers can lock it.
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<ProxyRequestRecord> records_;
  // Client and target sockets that the destructor has to shut down.
  std::set<int> open_fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

ConnectProxy::ConnectProxy() : ConnectProxy(Config{}) {}
ConnectProxy::ConnectProxy(Config config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}
// Defined here because `unique_ptr` needs the complete `Impl` to destroy it.
ConnectProxy::~ConnectProxy() = default;

int ConnectProxy::port() const { return impl_->port(); }

std::vector<ProxyRequestRecord> ConnectProxy::Records() const {
  return impl_->Records();
}

std::vector<ProxyRequestRecord> ConnectProxy::WaitForRecords(
    std::size_t count) const {
  return impl_->WaitForRecords(count);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
