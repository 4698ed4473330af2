// An HTTP proxy for tests on 127.0.0.1: tunnels CONNECT requests and
// forwards plain requests in absolute form, optionally demanding Basic
// proxy authentication, and records the request line and headers it saw.
// It only connects to loopback targets.
#ifndef KORVEL_TESTING_HTTP_CONNECT_PROXY_H
#define KORVEL_TESTING_HTTP_CONNECT_PROXY_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace testing_util {

struct ProxyRequestRecord {
  // The request line without line end, e.g. "CONNECT 127.0.0.1:443 HTTP/1.1".
  std::string request_line;
  // Names in lower case.
  std::multimap<std::string, std::string> headers;
  // True when the request passed the authentication check (or none applies).
  bool authorized = false;
};

class ConnectProxy {
 public:
  struct Config {
    // When set, requests need "proxy-authorization: Basic <user:password>";
    // others get 407.
    std::optional<std::string> username;
    std::optional<std::string> password;
  };

  ConnectProxy();
  explicit ConnectProxy(Config config);
  ~ConnectProxy();
  ConnectProxy(ConnectProxy const&) = delete;
  ConnectProxy& operator=(ConnectProxy const&) = delete;

  int port() const;
  // "127.0.0.1".
  std::string host() const { return "127.0.0.1"; }

  std::vector<ProxyRequestRecord> Records() const;
  // Blocks until at least `count` requests were recorded.
  std::vector<ProxyRequestRecord> WaitForRecords(std::size_t count) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_HTTP_CONNECT_PROXY_H
