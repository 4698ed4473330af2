// Also run under ThreadSanitizer in CI: the server and proxy serve each
// connection on a thread of their own.
#include "testing/http/http_test_server.h"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testing/http/connect_proxy.h"

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// Holds whatever arrived even when the transfer failed, so tests can check a partial body.
// `status` stays 0 when no status line came in, and `headers` also collects the header blocks of
// interim answers.
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string headers;
};

// The two-argument constructor lets test tables write {"PUT", "abc"} for a method and a body.
struct FetchOptions {
  FetchOptions() = default;
  FetchOptions(std::string m, std::string b)
      : method(std::move(m)), body(std::move(b)) {}

  std::string method = "GET";
  std::string body;
  std::vector<std::string> headers;
  std::string ca_file;
  bool client_certificate = false;
  std::string proxy;
  std::string proxy_credentials;
  // In seconds; 0 leaves libcurl's low-speed guard unset.
  long low_speed_time = 0;
};

// Serves as both the body and the header callback. libcurl treats a return value other than the
// number of bytes handed over as an error and aborts the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One request over a fresh easy handle (or `reuse`, to test keep-alive).
Fetched Fetch(std::string const& url, FetchOptions const& o = {},
              CURL* reuse = nullptr) {
  // A handle passed in stays the caller's to clean up, and keeps its connection open between
  // calls. Options set by an earlier call persist on it, apart from those set again below.
  CURL* h = reuse != nullptr ? reuse : curl_easy_init();
  Fetched f;
  // No "Expect: 100-continue" wait before large bodies.
  curl_slist* list = curl_slist_append(nullptr, "Expect:");
  for (auto const& line : o.headers) list = curl_slist_append(list, line.c_str());
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, o.method.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
  // Points into this call's local result, as does the header target, so a reused handle needs both
  // set again before each transfer.
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Append);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &f.headers);
  if (!o.body.empty()) {
    // libcurl does not copy this buffer; `o` has to stay alive until the transfer is over. The
    // explicit size lets the body contain zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, o.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(o.body.size()));
  }
  auto const& pki = TestPki::Default();
  curl_easy_setopt(h, CURLOPT_CAINFO,
                   o.ca_file.empty() ? pki.ca().certificate_path.c_str()
                                     : o.ca_file.c_str());
  // Turns off the directory of further CA certificates, so the file set above decides which
  // servers verify.
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  if (o.client_certificate) {
    curl_easy_setopt(h, CURLOPT_SSLCERT, pki.client().certificate_path.c_str());
    curl_easy_setopt(h, CURLOPT_SSLKEY, pki.client().key_path.c_str());
  }
  if (!o.proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, o.proxy.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (!o.proxy_credentials.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, o.proxy_credentials.c_str());
    }
  }
  if (o.low_speed_time > 0) {
    // Together these abort a transfer that stays below 1 byte per second for the given number of
    // seconds, with CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, o.low_speed_time);
  }
  f.code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &f.status);
  // Freed only after the transfer, because libcurl keeps a pointer to the list instead of copying
  // it.
  curl_slist_free_all(list);
  if (reuse == nullptr) curl_easy_cleanup(h);
  return f;
}

// Checks route choice and recording together. The fetches run one after another, so the index of a
// record equals the index of its case in the table.
TEST(HttpTestServer, RoutesAndRecordsOnBothListeners) {
  HttpTestServer server;
  server.Route("GET", "/v1/exact", [](HttpTestRequest const& r) {
    return HttpTestResponse::Text(200, "exact " + r.query);
  });
  server.Route("", "/v1/*", [](HttpTestRequest const& r) {
    return HttpTestResponse::Text(201, "prefix " + r.method + " " + r.body);
  });
  server.Route("POST", "/v1/exact", [](HttpTestRequest const&) {
    return HttpTestResponse::Json(202, "{}");
  });
  // The thrown text must come back as the body of a 500, and the server must go on serving.
  server.Route("GET", "/v1/throws", [](HttpTestRequest const&) -> HttpTestResponse {
    throw std::runtime_error("handler failed");
  });
  struct Case {
    std::string url;
    FetchOptions options;
    long status;
    std::string body;
  } const cases[] = {
      {server.plain_url() + "/v1/exact?a=1", {}, 200, "exact a=1"},
      {server.tls_url() + "/v1/exact", {}, 200, "exact "},
      {server.tls_localhost_url() + "/v1/exact", {}, 200, "exact "},
      {server.plain_url() + "/v1/exact", {"POST", "x"}, 202, "{}"},
      {server.plain_url() + "/v1/other", {"PUT", "abc"}, 201, "prefix PUT abc"},
      {server.plain_url() + "/elsewhere", {}, 404, "not found"},
      {server.plain_url() + "/v1/throws", {}, 500, "handler failed"},
  };
  for (auto const& c : cases) {
    auto f = Fetch(c.url, c.options);
    ASSERT_EQ(f.code, CURLE_OK) << c.url << " " << curl_easy_strerror(f.code);
    EXPECT_EQ(f.status, c.status) << c.url;
    EXPECT_EQ(f.body, c.body) << c.url;
  }
  auto requests = server.WaitForRequests(7);
  // Guards the indexing below and shows that each fetch made exactly one request.
  ASSERT_EQ(requests.size(), 7U);
  EXPECT_EQ(requests[0].target, "/v1/exact?a=1");
  EXPECT_EQ(requests[0].path, "/v1/exact");
  EXPECT_FALSE(requests[0].tls);
  EXPECT_TRUE(requests[1].tls);
  EXPECT_EQ(requests[4].body, "abc");
  // Asked for in mixed case on purpose: names are stored in lower case and the lookup ignores
  // case.
  EXPECT_EQ(requests[4].Header("Content-Length"), "3");
  EXPECT_EQ(requests[0].Header("host"),
            "127.0.0.1:" + std::to_string(server.plain_port()));
}

// Two fetches share one handle, so the second can only use the same connection if the first
// chunked answer was framed and ended correctly.
TEST(HttpTestServer, KeepAliveChunkedAndInterim) {
  HttpTestServer server;
  std::string const body(40000, 'z');
  server.Route("GET", "/chunked", [&](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, body);
    r.chunked = true;
    // Splits the 40000 bytes into 40 chunks of 1000, each with the size line "3e8".
    r.piece_size = 1000;
    // Both go out before the final status line; libcurl reports the final 200 as the status but
    // passes the 103 block to the header callback.
    r.interim_statuses = {100, 103};
    return r;
  });
  CURL* h = curl_easy_init();
  auto a = Fetch(server.plain_url() + "/chunked", {}, h);
  auto b = Fetch(server.plain_url() + "/chunked", {}, h);
  curl_easy_cleanup(h);
  ASSERT_EQ(a.code, CURLE_OK);
  ASSERT_EQ(b.code, CURLE_OK);
  EXPECT_EQ(a.body, body);
  EXPECT_EQ(b.status, 200);
  EXPECT_THAT(a.headers, HasSubstr("HTTP/1.1 103"));
  EXPECT_THAT(a.headers, HasSubstr("transfer-encoding: chunked"));
  auto requests = server.WaitForRequests(2);
  EXPECT_EQ(requests[0].connection_id, requests[1].connection_id);
  // A reconnect between the two fetches would make this 2.
  EXPECT_EQ(server.ConnectionCount(), 1U);
}

TEST(HttpTestServer, Faults) {
  HttpTestServer server;
  server.Route("GET", "/drop", [](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, std::string(10000, 'd'));
    // The headers still announce 10000 bytes, so after 100 the client sees a transfer that ended
    // too early.
    r.drop_after_body_bytes = 100;
    return r;
  });
  server.Route("GET", "/drop-chunked", [](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, std::string(10000, 'd'));
    r.chunked = true;
    // Two chunks of 50 bytes arrive and the terminating chunk is left out, which is the only sign
    // that the body is incomplete.
    r.piece_size = 50;
    r.drop_after_body_bytes = 100;
    return r;
  });
  HttpTestRoute upload;
  upload.path = "/upload";
  // ReadBody records the request with 10 bytes and closes, so the client gets no answer while most
  // of its 4 MiB is unsent or unread.
  upload.close_after_body_bytes = 10;
  server.Route(upload);

  auto drop = Fetch(server.plain_url() + "/drop");
  EXPECT_NE(drop.code, CURLE_OK);
  EXPECT_EQ(drop.body.size(), 100U);
  auto drop_chunked = Fetch(server.tls_url() + "/drop-chunked");
  EXPECT_NE(drop_chunked.code, CURLE_OK);
  EXPECT_EQ(drop_chunked.body.size(), 100U);
  auto up = Fetch(server.plain_url() + "/upload",
                  {"PUT", std::string(4 * 1024 * 1024, 'u')});
  EXPECT_NE(up.code, CURLE_OK);
  auto requests = server.WaitForRequests(3);
  EXPECT_EQ(requests[2].body, std::string(10, 'u'));
}

TEST(HttpTestServer, ResetsAfterAnyNumberOfBytes) {
  HttpTestServer server;
  server.Route("GET", "/reset", [](HttpTestRequest const& r) {
    auto response = HttpTestResponse::Text(200, std::string(1000, 'r'));
    // The query carries the byte count, so one route serves all cases: "/reset?200" resets after
    // 200 bytes.
    response.reset_after_bytes = std::stoul(r.query);
    return response;
  });
  // The status line and headers take 67 bytes here: 10 bytes end inside the status line, while 200
  // cover the headers and 133 body bytes.
  struct Case {
    std::size_t bytes;
    bool headers_arrive;
  } const cases[] = {{0, false}, {10, false}, {200, true}};
  for (auto const& c : cases) {
    for (auto const& url : {server.plain_url(), server.tls_url()}) {
      SCOPED_TRACE(url + " after " + std::to_string(c.bytes));
      auto const f = Fetch(url + "/reset?" + std::to_string(c.bytes));
      EXPECT_NE(f.code, CURLE_OK);
      EXPECT_EQ(f.status == 200, c.headers_arrive);
      // An upper bound only, since a reset may discard bytes the client has not read yet.
      EXPECT_LT(f.headers.size() + f.body.size(), c.bytes + 1);
    }
  }
}

// The first server only finds two free ports. It has to be destroyed before the second one can
// listen on them, hence the inner scope.
TEST(HttpTestServer, ListensOnTheConfiguredPorts) {
  int plain = 0;
  int tls = 0;
  {
    HttpTestServer first;
    plain = first.plain_port();
    tls = first.tls_port();
  }
  HttpTestServer::Config config;
  config.plain_port = plain;
  config.tls_port = tls;
  HttpTestServer again(config);
  EXPECT_EQ(again.plain_port(), plain);
  EXPECT_EQ(again.tls_port(), tls);
  // `again` still listens on both ports, so another server with the same configuration must fail
  // in its constructor.
  EXPECT_THROW(HttpTestServer{config}, std::runtime_error);
}

TEST(HttpTestServer, StallHoldsUntilReleased) {
  HttpTestServer server;
  server.Route("GET", "/stall", [](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, "late");
    r.stall_after_headers = true;
    return r;
  });
  // libcurl's own low-speed guard ends the first transfer.
  FetchOptions low_speed;
  low_speed.low_speed_time = 1;
  // The headers arrive but no body byte does, so the guard fires after about a second.
  auto stalled = Fetch(server.plain_url() + "/stall", low_speed);
  EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
  // The release stays in force, so the next fetch gets its body although its handler asks for a
  // stall again.
  server.ReleaseStalled();
  auto released = Fetch(server.plain_url() + "/stall");
  EXPECT_EQ(released.code, CURLE_OK);
  EXPECT_EQ(released.body, "late");
}

TEST(HttpTestServer, TlsTrustAndClientCertificates) {
  // A second, unrelated CA: trusting it instead of the default one must make the server's
  // certificate fail to verify.
  auto other = TestPki::Create({{}, "Other CA"});
  HttpTestServer::Config config;
  config.require_client_certificate = true;
  HttpTestServer mtls(config);
  HttpTestServer server;
  server.Route("GET", "/who", [](HttpTestRequest const& r) {
    return HttpTestResponse::Text(200, r.client_certificate_subject);
  });
  mtls.Route("GET", "/who", [](HttpTestRequest const& r) {
    return HttpTestResponse::Text(200, r.client_certificate_subject);
  });
  EXPECT_EQ(Fetch(server.tls_url() + "/who").code, CURLE_OK);
  FetchOptions wrong_ca;
  wrong_ca.ca_file = other->ca().certificate_path;
  EXPECT_EQ(Fetch(server.tls_url() + "/who", wrong_ca).code,
            CURLE_PEER_FAILED_VERIFICATION);
  // Only failure is checked, not a particular code, since how a refused client certificate shows
  // up depends on the TLS version and timing.
  EXPECT_NE(Fetch(mtls.tls_url() + "/who").code, CURLE_OK);
  FetchOptions with_cert;
  with_cert.client_certificate = true;
  auto f = Fetch(mtls.tls_url() + "/who", with_cert);
  ASSERT_EQ(f.code, CURLE_OK) << curl_easy_strerror(f.code);
  // The body echoes the subject the server recorded, which shows that the certificate reached the
  // handler's request.
  EXPECT_THAT(f.body, HasSubstr("tarnwell-test-client"));
}

TEST(ConnectProxy, TunnelsAndChecksBasicCredentials) {
  HttpTestServer server;
  server.Route("GET", "/p", [](HttpTestRequest const&) {
    return HttpTestResponse::Text(200, "through");
  });
  ConnectProxy::Config config;
  config.username = "u";
  config.password = "p w";
  ConnectProxy proxy(config);
  auto const proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());

  FetchOptions good;
  good.proxy = proxy_url;
  good.proxy_credentials = "u:p w";
  // An https URL makes libcurl open a CONNECT tunnel, while the http URL below is sent to the
  // proxy as a plain request in absolute form.
  auto tls = Fetch(server.tls_url() + "/p", good);
  ASSERT_EQ(tls.code, CURLE_OK) << curl_easy_strerror(tls.code);
  EXPECT_EQ(tls.body, "through");
  auto plain = Fetch(server.plain_url() + "/p", good);
  ASSERT_EQ(plain.code, CURLE_OK);
  EXPECT_EQ(plain.body, "through");

  FetchOptions bad = good;
  bad.proxy_credentials = "u:wrong";
  auto refused = Fetch(server.tls_url() + "/p", bad);
  // The proxy refuses the CONNECT with 407, so no tunnel exists and the transfer itself fails.
  EXPECT_NE(refused.code, CURLE_OK);

  auto records = proxy.WaitForRecords(3);
  EXPECT_EQ(records[0].request_line,
            "CONNECT 127.0.0.1:" + std::to_string(server.tls_port()) +
                " HTTP/1.1");
  // libcurl offers Basic credentials to a proxy at once by default, so the first record is already
  // authorized, with no 407 round before it.
  EXPECT_TRUE(records[0].authorized);
  EXPECT_EQ(records[0].headers.find("proxy-authorization")->second,
            "Basic dTpwIHc=");
  EXPECT_THAT(records[1].request_line, HasSubstr("GET http://127.0.0.1:"));
  EXPECT_FALSE(records.back().authorized);
  // Exactly two: the refused request left a record at the proxy but did not reach the server.
  EXPECT_EQ(server.WaitForRequests(2).size(), 2U);
}

}  // namespace
}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
