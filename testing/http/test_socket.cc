#include "testing/http/test_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

class PlainStream : public TestStream {
 public:
  explicit PlainStream(int fd) : fd_(fd) {}
  ~PlainStream() override { ::close(fd_); }
  std::size_t ReadSome(char* data, std::size_t size) override {
    for (;;) {
      auto n = ::recv(fd_, data, size, 0);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return 0;
    }
  }
  bool WriteAll(absl::string_view data) override {
    while (!data.empty()) {
      auto n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  int fd() const override { return fd_; }

 private:
  int fd_;
};

class TlsStream : public TestStream {
 public:
  TlsStream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~TlsStream() override {
    SSL_free(ssl_);
    ::close(fd_);
  }
  std::size_t ReadSome(char* data, std::size_t size) override {
    std::size_t n = 0;
    auto ok = SSL_read_ex(ssl_, data, size, &n);
    ERR_clear_error();
    return ok == 1 ? n : 0;
  }
  bool WriteAll(absl::string_view data) override {
    while (!data.empty()) {
      std::size_t n = 0;
      auto ok = SSL_write_ex(ssl_, data.data(), data.size(), &n);
      ERR_clear_error();
      if (ok != 1) return false;
      data.remove_prefix(n);
    }
    return true;
  }
  int fd() const override { return fd_; }

 private:
  int fd_;
  SSL* ssl_;
};

}  // namespace

void BlockSigpipeOnThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TestListener::TestListener(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("TestListener: socket");
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(fd_, 128) != 0) {
    ::close(fd_);
    throw std::runtime_error("TestListener: cannot listen on 127.0.0.1:" +
                             std::to_string(port));
  }
  socklen_t len = sizeof(addr);
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(fd_);
    throw std::runtime_error("TestListener: pipe");
  }
}

TestListener::~TestListener() {
  ::close(fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

int TestListener::Accept() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    auto r = ::poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (fds[1].revents & POLLIN)) return -1;
    if (fds[0].revents & POLLIN) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      return c;
    }
  }
}

void TestListener::Wake() {
  char c = 1;
  auto n = ::write(wake_[1], &c, 1);
  (void)n;
}

int ConnectTcp(std::string const& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints,
                    &res) != 0) {
    return -1;
  }
  int fd = -1;
  for (auto* p = res; p != nullptr; p = p->ai_next) {
    fd = ::socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC, p->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, p->ai_addr, p->ai_addrlen) == 0) break;
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(res);
  if (fd >= 0) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  return fd;
}

bool TestStream::Fill() {
  char buf[16 * 1024];
  auto n = ReadSome(buf, sizeof(buf));
  if (n == 0) return false;
  pending_.append(buf, n);
  return true;
}

std::optional<std::string> TestStream::ReadLine(std::size_t limit) {
  for (;;) {
    auto pos = pending_.find("\r\n");
    if (pos != std::string::npos) {
      auto line = pending_.substr(0, pos + 2);
      pending_.erase(0, pos + 2);
      return line;
    }
    if (pending_.size() > limit || !Fill()) return std::nullopt;
  }
}

std::optional<std::string> TestStream::ReadExactly(std::size_t size) {
  while (pending_.size() < size) {
    if (!Fill()) return std::nullopt;
  }
  auto out = pending_.substr(0, size);
  pending_.erase(0, size);
  return out;
}

std::string TestStream::ReadAvailable() {
  if (pending_.empty() && !Fill()) return {};
  std::string out;
  out.swap(pending_);
  return out;
}

std::unique_ptr<TestStream> MakePlainStream(int fd) {
  return std::make_unique<PlainStream>(fd);
}

std::unique_ptr<TestStream> MakeTlsServerStream(int fd, SSL_CTX* ctx,
                                                std::string* peer_subject) {
  SSL* ssl = SSL_new(ctx);
  if (ssl == nullptr) {
    ::close(fd);
    return nullptr;
  }
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) != 1) {
    ERR_clear_error();
    SSL_free(ssl);
    ::close(fd);
    return nullptr;
  }
  if (peer_subject != nullptr) {
    if (X509* peer = SSL_get1_peer_certificate(ssl)) {
      char buf[512];
      X509_NAME_oneline(X509_get_subject_name(peer), buf, sizeof(buf));
      *peer_subject = buf;
      X509_free(peer);
    }
  }
  return std::make_unique<TlsStream>(fd, ssl);
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
