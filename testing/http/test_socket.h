// Small socket pieces shared by the HTTP test server and the CONNECT proxy:
// a listening socket on 127.0.0.1 with a wake-up pipe, and byte streams over
// plain TCP or TLS with a buffered line reader.
#ifndef KORVEL_TESTING_HTTP_TEST_SOCKET_H
#define KORVEL_TESTING_HTTP_TEST_SOCKET_H

#include <openssl/ssl.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace testing_util {

// Blocks SIGPIPE on the calling thread, so that a write to a peer that went
// away fails with EPIPE instead of ending the process. Every thread of the
// test servers calls it first.
void BlockSigpipeOnThisThread();

// A socket listening on 127.0.0.1 at `port`, or at a port chosen by the
// system when 0.
class TestListener {
 public:
  explicit TestListener(int port = 0);  // throws std::runtime_error on failure
  ~TestListener();
  TestListener(TestListener const&) = delete;
  TestListener& operator=(TestListener const&) = delete;

  int port() const { return port_; }
  // Waits for a connection; -1 once `Wake` was called.
  int Accept();
  // Makes `Accept` return -1, now and from now on.
  void Wake();

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
};

// Connects to 127.0.0.1 (or a name resolving to loopback) at `port`; -1 on
// failure.
int ConnectTcp(std::string const& host, int port);

// A byte stream over a connected socket, optionally with TLS.
class TestStream {
 public:
  virtual ~TestStream() = default;
  // Up to `size` bytes; 0 at end of stream or on error.
  virtual std::size_t ReadSome(char* data, std::size_t size) = 0;
  // All of `data`, false on error.
  virtual bool WriteAll(absl::string_view data) = 0;
  virtual int fd() const = 0;

  // Buffered reading on top of ReadSome.
  // The next line including "\r\n"; nullopt at end of stream or beyond
  // `limit` bytes.
  std::optional<std::string> ReadLine(std::size_t limit = 64 * 1024);
  // Exactly `size` bytes, nullopt when the stream ends first.
  std::optional<std::string> ReadExactly(std::size_t size);
  // Whatever is buffered or the next bytes available; "" at end of stream.
  std::string ReadAvailable();
  bool HasBuffered() const { return !pending_.empty(); }

 private:
  bool Fill();
  std::string pending_;
};

// Owns `fd` and closes it on destruction.
std::unique_ptr<TestStream> MakePlainStream(int fd);
// Runs the server side of a TLS handshake on `fd` (owned); null when the
// handshake fails. `peer_subject` receives the client certificate's subject
// when one was presented.
std::unique_ptr<TestStream> MakeTlsServerStream(int fd, SSL_CTX* ctx,
                                                std::string* peer_subject);

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_HTTP_TEST_SOCKET_H
