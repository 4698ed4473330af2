// A scriptable in-process HTTP/1.1 server for tests, with a plain and a TLS
// listener on 127.0.0.1 (ports chosen by the system unless configured).
//
// Handlers are mounted per route (method and path, or a path prefix ending
// in "*"); the longest matching route answers, else the default handler
// (404). A handler that throws answers 500 with the exception's text. Connections are kept alive. Every request read is recorded
// (method, target, headers, body, connection) before its handler runs, and
// tests wait for requests through `WaitForRequests`, never on time.
//
// A response can misbehave on purpose: a delay before answering, 1xx
// answers first, a chunked, paced or endless body, a stall after the headers
// (until `ReleaseStalled` or destruction), a connection dropped mid-body or
// reset after a number of bytes; a route
// can close the connection part-way through the request body; the TLS
// listener can demand a client certificate.
//
//   HttpTestServer server;
//   server.Route("GET", "/v1/ping", [](HttpTestRequest const&) {
//     return HttpTestResponse::Json(200, R"({"ok": true})");
//   });
//   auto url = server.tls_url() + "/v1/ping";
#ifndef KORVEL_TESTING_HTTP_HTTP_TEST_SERVER_H
#define KORVEL_TESTING_HTTP_HTTP_TEST_SERVER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace testing_util {

struct HttpTestRequest {
  std::string method;
  // The request target as sent, and its path and query parts.
  std::string target;
  std::string path;
  std::string query;
  // Names in lower case, in arrival order for equal names.
  std::multimap<std::string, std::string> headers;
  std::string body;
  bool tls = false;
  // Counts connections from 1, across both listeners.
  std::uint64_t connection_id = 0;
  // Subject of the client certificate, empty when none was presented.
  std::string client_certificate_subject;

  // The first value of `name` (any case), or "" when absent.
  std::string Header(std::string const& name) const;
  bool HasHeader(std::string const& name) const;
  // Every value of `name`, in order.
  std::vector<std::string> HeaderValues(std::string const& name) const;
};

struct HttpTestResponse {
  int status = 200;
  // Sent as given; names are not changed.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Interim answers (100 to 199) sent before the final one.
  std::vector<int> interim_statuses;
  // Waits this long before the status line.
  std::chrono::milliseconds delay{0};
  // The body with "transfer-encoding: chunked" instead of a length.
  bool chunked = false;
  // Writes the body in pieces of this many bytes (0: one write), pausing
  // `piece_pause` between pieces; with `chunked` each piece is one chunk.
  std::size_t piece_size = 0;
  std::chrono::milliseconds piece_pause{0};
  // Sends the status line and headers, then holds until `ReleaseStalled`
  // or the server stops; the body follows afterwards.
  bool stall_after_headers = false;
  // After the body, sends `body` again and again without end (give it
  // `chunked`, else the length announced is the body's) until the client
  // hangs up or the server stops.
  bool endless_body = false;
  // Closes the connection after this many body bytes.
  std::optional<std::size_t> drop_after_body_bytes;
  // Closes the connection after this answer.
  bool close_connection = false;
  // Writes only this many bytes of the whole answer (status line and
  // headers included), then resets the connection; 0 resets it unanswered.
  std::optional<std::size_t> reset_after_bytes;

  static HttpTestResponse Text(int status, std::string body);
  static HttpTestResponse Json(int status, std::string body);
};

using HttpTestHandler = std::function<HttpTestResponse(HttpTestRequest const&)>;

struct HttpTestRoute {
  // Empty: any method.
  std::string method;
  // An exact path, or a prefix when it ends in "*".
  std::string path;
  HttpTestHandler handler;
  // Closes the connection once this many body bytes have arrived, without
  // answering (the request is still recorded, with the bytes read).
  std::optional<std::size_t> close_after_body_bytes;
};

class HttpTestServer {
 public:
  struct Config {
    // The PKI of the TLS listener; `TestPki::Default()` when null.
    TestPki const* pki = nullptr;
    // The TLS listener refuses clients without a certificate of the CA.
    bool require_client_certificate = false;
    // The listeners' ports; 0: chosen by the system.
    int plain_port = 0;
    int tls_port = 0;
  };

  HttpTestServer();
  explicit HttpTestServer(Config config);
  // Stops both listeners, releases stalled answers, closes every connection
  // and joins every thread.
  ~HttpTestServer();
  HttpTestServer(HttpTestServer const&) = delete;
  HttpTestServer& operator=(HttpTestServer const&) = delete;

  int plain_port() const;
  int tls_port() const;
  // "http://127.0.0.1:<port>" and "https://127.0.0.1:<port>".
  std::string plain_url() const;
  std::string tls_url() const;
  // "https://localhost:<port>".
  std::string tls_localhost_url() const;
  TestPki const& pki() const { return *pki_; }

  // Mounts a handler; a later route for the same method and path replaces
  // the earlier one.
  void Route(std::string method, std::string path, HttpTestHandler handler);
  void Route(HttpTestRoute route);
  // Answers requests no route matches (default: 404 "not found").
  void SetDefaultHandler(HttpTestHandler handler);

  // Lets stalled answers continue.
  void ReleaseStalled();

  std::vector<HttpTestRequest> Requests() const;
  std::size_t RequestCount() const;
  // Blocks until at least `count` requests were recorded; the records.
  std::vector<HttpTestRequest> WaitForRequests(std::size_t count) const;
  // Connections accepted so far, across both listeners.
  std::uint64_t ConnectionCount() const;
  void ClearRequests();

 private:
  class Impl;
  TestPki const* pki_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_HTTP_HTTP_TEST_SERVER_H
