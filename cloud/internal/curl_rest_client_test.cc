/*
 * Runs the client against local HTTP servers and proxies and checks both what the caller gets and
 * what the server received. Most tests are tables whose rows set options, paths or headers and
 * name the expected status; the request log of the server then shows which calls arrived, on which
 * connection and with which headers. Drain reads a response to its end, which pooled tests need
 * before a connection can be used again. FixedCredentials stands in for a token source and counts
 * how often it is asked. Several tests prove that something was not sent by counting requests at
 * the end.
 */
#include "cloud/internal/curl_rest_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_options.h"
#include "cloud/proxy_config.h"
#include "testing/client/scoped_log.h"
#include "testing/http/connect_proxy.h"
#include "testing/http/http_test_server.h"
#include "testing/http/test_socket.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::ConnectProxy;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedLog;
using ::korvel::cloud::testing_util::TestPki;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Hands out one token, valid for an hour from the given time, or one fixed error. The count shows
// whether the client asked at all.
class FixedCredentials : public oauth2_internal::Credentials {
 public:
  explicit FixedCredentials(StatusOr<std::string> token)
      : token_(std::move(token)) {}
  StatusOr<AccessToken> GetToken(TimePoint now) override {
    // Counted before the error check, so failed attempts are included.
    ++calls;
    if (!token_) return token_.status();
    return AccessToken{*token_, now + std::chrono::hours(1)};
  }
  int calls = 0;

 private:
  StatusOr<std::string> token_;
};

// A copy of everything the tests look at, so it stays usable after the response and its handle are
// gone.
struct Answer {
  int status = 0;
  std::string body;
  HttpResponseHeaders headers;
};

// Joins request and read errors into one status. Status code and headers are copied first, because
// extracting the payload moves from the response.
StatusOr<Answer> Drain(StatusOr<std::unique_ptr<RestResponse>> r) {
  if (!r) return std::move(r).status();
  Answer a;
  a.status = (*r)->StatusCode();
  a.headers = (*r)->Headers();
  auto body = ReadAll(std::move(**r).ExtractPayload());
  if (!body) return std::move(body).status();
  a.body = *std::move(body);
  return a;
}

// Trusts the CA that signed the server's certificate; without it the TLS calls fail verification,
// as TransportFailures shows with a different CA.
Options CaFile(HttpTestServer const& server) {
  return Options{}.set<CARootsFilePathOption>(
      server.pki().ca().certificate_path);
}

// A view without a copy: the string must live until the call returns. A temporary argument does,
// since it lasts to the end of the full expression.
RestPayload Span(std::string const& s) {
  return {absl::MakeConstSpan(s.data(), s.size())};
}

// The server echoes a JSON body for every route.
void EchoRoutes(HttpTestServer& server) {
  server.SetDefaultHandler([](HttpTestRequest const& r) {
    return HttpTestResponse::Json(200, R"({"method": ")" + r.method + R"("})");
  });
}

// The same CA is given once as a file and once as PEM text, and both must lead to a working TLS
// connection. The GET path has no leading slash and the POST path has one; both forms are
// accepted.
TEST(CurlRestClient, PooledJsonOverTls) {
  HttpTestServer server;
  EchoRoutes(server);
  struct Case {
    std::string name;
    Options options;
  } const cases[] = {
      {"file", CaFile(server)},
      {"memory", Options{}.set<experimental::CAInMemoryOption>(
                     {server.pki().ca().certificate_pem})},
  };
  for (auto const& c : cases) {
    auto client = MakePooledRestClient(server.tls_url(), c.options);
    RestContext context;
    auto get = Drain(client->Get(context, RestRequest("v1/items")));
    ASSERT_TRUE(get) << c.name << " " << get.status();
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, R"({"method": "GET"})");
    EXPECT_THAT(get->headers, Contains(std::make_pair(std::string(":curl-peer"),
                                                      std::string("127.0.0.1"))));
    std::string const json = R"({"a": 1})";
    auto post = Drain(client->Post(
        context,
        RestRequest("/v1/items").AddHeader("Content-Type", "application/json"),
        Span(json)));
    ASSERT_TRUE(post) << c.name << " " << post.status();
    EXPECT_EQ(post->body, R"({"method": "POST"})");
    // Pooled: both calls on one connection.
    auto requests = server.Requests();
    // At least the GET and the POST of this case are needed before the last two entries can be
    // compared.
    ASSERT_GE(requests.size(), 2U);
    auto const& last = requests.back();
    EXPECT_EQ(last.connection_id, requests[requests.size() - 2].connection_id);
    EXPECT_EQ(last.body, json);
    // The JSON text is 8 bytes long and is sent unescaped, because the request declares its own
    // content type.
    EXPECT_EQ(last.Header("content-length"), "8");
    EXPECT_EQ(last.Header("content-type"), "application/json");
    EXPECT_TRUE(last.tls);
    // Leaves the next case with just its own requests in the log.
    server.ClearRequests();
  }
}

// An absent size gives the default pool, so three calls need one connection. Size 0 takes a fresh
// handle per call and needs three. Size 2 again needs one, as the calls run one after another.
TEST(CurlRestClient, PoolSizeAndConnectionFacts) {
  struct Case {
    std::optional<std::size_t> pool_size;
    std::uint64_t connections;
  } const cases[] = {{std::nullopt, 1}, {0, 3}, {2, 1}};
  for (auto const& c : cases) {
    // A new server for each case, so the connection count starts at zero.
    HttpTestServer server;
    EchoRoutes(server);
    Options options;
    // Setting the option only when the case has a value keeps "absent" and "0" apart, which
    // MakePooledRestClient treats differently.
    if (c.pool_size) options.set<ConnectionPoolSizeOption>(*c.pool_size);
    auto client = MakePooledRestClient(server.plain_url(), options);
    for (int i = 0; i != 3; ++i) {
      RestContext context;
      ASSERT_TRUE(Drain(client->Get(context, RestRequest("n"))));
      // The call fills these in on the context. The fallbacks differ from the expected values, so
      // a missing fact fails the check instead of throwing.
      EXPECT_EQ(context.primary_ip_address().value_or(""), "127.0.0.1");
      EXPECT_EQ(context.primary_port().value_or(0), server.plain_port());
      EXPECT_EQ(context.local_ip_address().value_or(""), "127.0.0.1");
      EXPECT_TRUE(context.connect_time().has_value());
    }
    EXPECT_EQ(server.ConnectionCount(), c.connections);
  }
}

// Each row runs one option through a real transfer. A redirect that is not followed is a normal
// 302 response with an OK status, not an error.
TEST(CurlRestClient, TransferOptions) {
  HttpTestServer server;
  server.Route("GET", "/ok", [](HttpTestRequest const&) {
    return HttpTestResponse::Text(200, "ok");
  });
  // Builds a handler for one target. The location is captured by value because the handler
  // outlives this call.
  auto redirect = [&server](std::string location) {
    return [location](HttpTestRequest const&) {
      auto r = HttpTestResponse::Text(302, "");
      r.headers.emplace_back("location", location);
      return r;
    };
  };
  server.Route("GET", "/to-ok", redirect(server.plain_url() + "/ok"));
  server.Route("GET", "/to-file", redirect("file:///etc/hostname"));
  auto follow = Options{}.set<CurlFollowLocationOption>(true);
  // The code is the status of the call and http the status of the response. The latter is compared
  // only when the call succeeds, so the 0 in failing rows is never looked at.
  struct Case {
    std::string name;
    std::string path;
    Options options;
    StatusCode code;
    int http;
  } const cases[] = {
      {"redirect not followed", "to-ok", {}, StatusCode::kOk, 302},
      {"redirect followed", "to-ok", follow, StatusCode::kOk, 200},
      // Only http and https, on redirects too.
      {"redirect to a file", "to-file", follow, StatusCode::kUnknown, 0},
      {"interface", "ok", Options{}.set<Interface>("127.0.0.1"),
       StatusCode::kOk, 200},
      {"bad interface", "ok", Options{}.set<Interface>("no-such-if0"),
       StatusCode::kUnknown, 0},
      {"socket sizes", "ok",
       Options{}
           .set<MaximumCurlSocketRecvSizeOption>(64 * 1024)
           .set<MaximumCurlSocketSendSizeOption>(64 * 1024),
       StatusCode::kOk, 200},
      {"HTTP/1.0", "ok", Options{}.set<HttpVersionOption>("1.0"),
       StatusCode::kOk, 200},
      {"connect time-out", "ok",
       Options{}.set<HttpConnectTimeoutOption>(std::chrono::seconds(5)),
       StatusCode::kOk, 200},
  };
  for (auto const& c : cases) {
    // Each row has its own client with fresh handles, so the settings of one row cannot reach the
    // next.
    auto client = MakeDefaultRestClient(server.plain_url(), c.options);
    RestContext context;
    auto r = Drain(client->Get(context, RestRequest(c.path)));
    EXPECT_EQ(r.status().code(), c.code) << c.name << " " << r.status();
    if (r) {
      EXPECT_EQ(r->status, c.http) << c.name;
    }
  }
}

// The server demands a client certificate and answers with the subject it saw, so the body proves
// that the configured certificate was the one presented.
TEST(CurlRestClient, ClientCertificate) {
  HttpTestServer::Config config;
  config.require_client_certificate = true;
  HttpTestServer server(config);
  server.SetDefaultHandler([](HttpTestRequest const& r) {
    return HttpTestResponse::Text(200, r.client_certificate_subject);
  });
  auto const& pki = server.pki();
  auto with_cert = CaFile(server).set<experimental::ClientSslCertificateOption>(
      experimental::ClientSslCertificate{pki.client().certificate_pem,
                                         pki.client().key_pem,
                                         experimental::SslCertificateType::kPem});
  RestContext context;
  // The client is a temporary that lives to the end of the full expression, so the body is read by
  // Drain while the client still exists.
  auto ok = Drain(MakeDefaultRestClient(server.tls_url(), with_cert)
                      ->Get(context, RestRequest("who")));
  ASSERT_TRUE(ok) << ok.status();
  EXPECT_THAT(ok->body, HasSubstr("tarnwell-test-client"));
  // The same trusted CA but no client certificate: the call ends in an error status, not in an
  // HTTP response.
  auto refused = MakeDefaultRestClient(server.tls_url(), CaFile(server))
                     ->Get(context, RestRequest("who"));
  EXPECT_FALSE(refused.ok());
}

// Maps failures below HTTP to status codes: a refused connection is kUnavailable, and so worth
// telling apart from an unknown CA, which is kUnknown. An empty CA list is rejected as an invalid
// argument instead of falling back to default roots.
TEST(CurlRestClient, TransportFailures) {
  HttpTestServer server;
  EchoRoutes(server);
  // A second CA that did not sign the server's certificate.
  auto other = TestPki::Create({{}, "Other CA"});
  int closed_port = 0;
  {
    // The listener picks a port and closes it at the end of this scope, which leaves a port where
    // nothing listens.
    testing_util::TestListener gone;
    closed_port = gone.port();
  }
  struct Case {
    std::string name;
    std::string endpoint;
    Options options;
    StatusCode code;
  } const cases[] = {
      {"refused", "http://127.0.0.1:" + std::to_string(closed_port), {},
       StatusCode::kUnavailable},
      {"unknown CA file", server.tls_url(),
       Options{}.set<CARootsFilePathOption>(other->ca().certificate_path),
       StatusCode::kUnknown},
      {"unknown CA in memory", server.tls_url(),
       Options{}.set<experimental::CAInMemoryOption>(
           {other->ca().certificate_pem}),
       StatusCode::kUnknown},
      {"empty CA list", server.tls_url(),
       Options{}.set<experimental::CAInMemoryOption>({}),
       StatusCode::kInvalidArgument},
      {"garbage CA list", server.tls_url(),
       Options{}.set<experimental::CAInMemoryOption>({"not a certificate"}),
       StatusCode::kAborted},
      {"unified credentials", server.plain_url(),
       Options{}.set<UnifiedCredentialsOption>(
           std::shared_ptr<Credentials>(nullptr)),
       StatusCode::kOk},
  };
  for (auto const& c : cases) {
    auto client = MakeDefaultRestClient(c.endpoint, c.options);
    RestContext context;
    // In the last row the credentials option is present but holds null. The constructor then maps
    // nothing, and the call goes out without authorization and succeeds.
    auto r = client->Get(context, RestRequest("x"));
    EXPECT_EQ(r.status().code(), c.code) << c.name << " " << r.status();
  }
  // Only the last case reached the server: nothing was sent with a CA the
  // client lacks or an unusable CA list.
  EXPECT_EQ(server.RequestCount(), 1U);
}

// The server sends the headers and then withholds the body. With a limit of one second the stall
// is reported by Get itself, not by a later read.
TEST(CurlRestClient, StallAfterHeadersHitsTheStallOption) {
  HttpTestServer server;
  server.Route("GET", "/stall", [](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, "late");
    r.stall_after_headers = true;
    return r;
  });
  auto client = MakePooledRestClient(
      server.plain_url(),
      Options{}.set<DownloadStallTimeoutOption>(std::chrono::seconds(1)));
  RestContext context;
  auto r = client->Get(context, RestRequest("stall"));
  EXPECT_EQ(r.status().code(), StatusCode::kDeadlineExceeded) << r.status();
  // Lets stalled handlers finish, so the second call to the same route gets its body.
  server.ReleaseStalled();
  // The failed handle was discarded; the pool still works.
  auto again = Drain(client->Get(context, RestRequest("stall")));
  ASSERT_TRUE(again) << again.status();
  EXPECT_EQ(again->body, "late");
}

// Covers how endpoint, path, parameters and headers are put together. The endpoint ends in a slash
// and the path starts with one, yet the target holds a single slash.
TEST(CurlRestClient, RequestBuilding) {
  HttpTestServer server;
  EchoRoutes(server);
  auto const base = server.plain_url();
  auto client = MakePooledRestClient(base + "/", {});
  RestContext context;
  context.AddHeader("Accept", "a/b").AddHeader("x-context", "c");
  // The path already has a query, so further parameters follow with "&". The authorization header
  // has no value and must not be sent.
  auto request = RestRequest("/v1/p?x=1")
                     .AddHeader("accept", "c/d")
                     .AddHeader(HttpHeader("authorization"))
                     .AddQueryParameter("q", "a b&c")
                     .AddQueryParameter("userIp", "");
  ASSERT_TRUE(Drain(client->Get(context, request)));
  ASSERT_TRUE(Drain(client->Get(context, RestRequest("v2/q").AddQueryParameter(
                                             "k", "v"))));
  // SetPath replaces the whole first URL, so its host is never contacted. The capital scheme
  // checks that a complete URL is recognized whatever its case.
  ASSERT_TRUE(Drain(client->Get(
      context, RestRequest("HTTPS://example.invalid:1/").SetPath(
                   "HTTP://127.0.0.1:" + std::to_string(server.plain_port()) +
                   "/abs"))));
  auto requests = server.WaitForRequests(3);
  // The value "a b&c" is escaped to "a%20b%26c". The empty userIp is sent as it is, because no
  // transfer has yet given the pool an address.
  EXPECT_EQ(requests[0].target, "/v1/p?x=1&q=a%20b%26c&userIp=");
  // Both headers are kept in one line, the context's value before the request's.
  EXPECT_THAT(requests[0].HeaderValues("accept"), ElementsAre("a/b,c/d"));
  EXPECT_EQ(requests[0].Header("x-context"), "c");
  EXPECT_FALSE(requests[0].HasHeader("authorization"));
  EXPECT_FALSE(requests[0].HasHeader("expect"));
  EXPECT_EQ(requests[1].target, "/v2/q?k=v");
  EXPECT_EQ(requests[2].target, "/abs");
  // The second request filled "userIp" from the address of the first.
  ASSERT_TRUE(Drain(client->Get(context, RestRequest("u").AddQueryParameter(
                                             "userIp", ""))));
  EXPECT_EQ(server.WaitForRequests(4)[3].target, "/u?userIp=127.0.0.1");
}

// Sends the same bytes with and without a content type, then a form and a DELETE, and compares
// what arrived.
TEST(CurlRestClient, PayloadForms) {
  HttpTestServer server;
  EchoRoutes(server);
  auto client = MakeDefaultRestClient(server.plain_url(), {});
  std::string const a = "x/y", b = "=z";
  // Two spans that make "x/y=z", so the test also covers joining and adding up lengths.
  RestPayload const two = {absl::MakeConstSpan(a.data(), a.size()),
                           absl::MakeConstSpan(b.data(), b.size())};
  {
    // These calls can share a context: the default content type goes on the transfer, so one call
    // leaves no type behind for the next.
    RestContext context;
    ASSERT_TRUE(Drain(client->Put(
        context, RestRequest("put").AddHeader("content-type", "text/plain"),
        two)));
    ASSERT_TRUE(Drain(client->Patch(context, RestRequest("patch"), two)));
    ASSERT_TRUE(Drain(client->Post(context, RestRequest("post"), two)));
  }
  // The form Post adds its content type to the context, which the check below confirms, so it has
  // a context of its own.
  RestContext form_context;
  ASSERT_TRUE(Drain(client->Post(form_context, RestRequest("form"),
                                 FormData{{"a/b", "c/d=e"}, {"n", "v w"}})));
  EXPECT_EQ(form_context.GetHeader("content-type").ToString(),
            "content-type: application/x-www-form-urlencoded");
  RestContext del_context;
  ASSERT_TRUE(Drain(client->Delete(del_context, RestRequest("del"))));
  auto r = server.WaitForRequests(5);
  // Rows follow the order of the calls above. The undeclared "x/y=z" grows from 5 to 9 bytes,
  // since "/" and "=" take three bytes each once escaped. In the form the keys stay unescaped,
  // which gives 21 bytes.
  struct Expected {
    std::string method, body, type, length, expect;
  } const expected[] = {
      {"PUT", "x/y=z", "text/plain", "5", "100-continue"},
      {"PATCH", "x%2Fy%3Dz", "application/x-www-form-urlencoded", "9",
       "100-continue"},
      {"POST", "x%2Fy%3Dz", "application/x-www-form-urlencoded", "9", ""},
      {"POST", "a/b=c%2Fd%3De&n=v%20w", "application/x-www-form-urlencoded",
       "21", ""},
      {"DELETE", "", "", "", ""},
  };
  // The calls ran one after another, so position i in the log belongs to row i.
  for (std::size_t i = 0; i != 5; ++i) {
    EXPECT_EQ(r[i].method, expected[i].method);
    EXPECT_EQ(r[i].body, expected[i].body) << i;
    EXPECT_EQ(r[i].Header("content-type"), expected[i].type) << i;
    EXPECT_EQ(r[i].Header("content-length"), expected[i].length) << i;
    // A POST carries "expect:" with no value, which keeps libcurl from
    // announcing the body; uploads keep libcurl's own announcement.
    EXPECT_EQ(r[i].Header("expect"), expected[i].expect) << i;
  }
}

// First the static function by table, then one real call. The port stays in the value, the path is
// cut off, and an address outside the service domain gives no header unless an authority is set.
TEST(CurlRestClient, HostHeader) {
  struct Case {
    std::string authority;
    std::string endpoint;
    std::string host;
  } const cases[] = {
      {"", "https://tarnwell.korvel.cloud/v2", "tarnwell.korvel.cloud"},
      {"", "http://a.korvel.cloud:8080", "a.korvel.cloud:8080"},
      {"", "https://127.0.0.1:1", ""},
      {"", "", ""},
      {"auth.test", "https://127.0.0.1:1", "auth.test"},
  };
  for (auto const& c : cases) {
    auto options = Options{};
    // An empty authority in a row leaves the option unset.
    if (!c.authority.empty()) options.set<AuthorityOption>(c.authority);
    EXPECT_EQ(CurlRestClient::HostHeader(options, c.endpoint), c.host);
  }
  HttpTestServer server;
  EchoRoutes(server);
  auto client = MakeDefaultRestClient(
      server.plain_url(), Options{}.set<AuthorityOption>("svc.korvel.cloud"));
  RestContext context;
  ASSERT_TRUE(Drain(client->Get(context, RestRequest("h"))));
  EXPECT_THAT(server.WaitForRequests(1)[0].HeaderValues("host"),
              ElementsAre("svc.korvel.cloud"));
}

// Checks the decision by table and then its effect on real requests, with a second server that
// shares the host and differs only in port.
TEST(CurlRestClient, CredentialsOnlyToTheEndpoint) {
  HttpTestServer server;
  HttpTestServer foreign;
  EchoRoutes(server);
  EchoRoutes(foreign);
  auto const port = std::to_string(server.plain_port());
  // Hosts are compared as text without a lookup, so "localhost" does not match 127.0.0.1. With the
  // authority "localhost:1" it does match, although the ports differ.
  struct Case {
    std::string path;
    std::string authority;
    bool sent;
  } const cases[] = {
      {"relative", "", true},
      {"http://127.0.0.1:" + port + "/full", "", true},
      {"HTTP://127.0.0.1:" + port + "/upper", "", true},
      {foreign.plain_url() + "/other-port", "", false},
      {"https://127.0.0.1:" + port + "/other-scheme", "", false},
      {"http://localhost:" + port + "/other-host", "", false},
      {"http://localhost:" + port + "/authority", "localhost:1", true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(CurlRestClient::SendsCredentialsTo(server.plain_url(),
                                                 c.authority, c.path),
              c.sent)
        << c.path;
  }
  auto credentials = std::make_shared<FixedCredentials>(std::string("tok"));
  CurlRestClient client(server.plain_url(), GetDefaultCurlHandleFactory(), {},
                        credentials);
  ScopedLog log;
  RestContext context;
  // The caller's own Authorization header competes with the token. The client's token must win,
  // and the log may show just the beginning of the dropped one.
  ASSERT_TRUE(Drain(client.Get(
      context, RestRequest("a").AddHeader("Authorization", "Bearer other-token"))));
  ASSERT_TRUE(Drain(client.Get(context, RestRequest(foreign.plain_url() + "/b"))));
  // Two calls but one token request: the call to the foreign server never asked for a token.
  EXPECT_EQ(credentials->calls, 1);
  auto lines = log.ExtractLines();
  EXPECT_THAT(lines, Contains(HasSubstr(
                         "Ignoring duplicate header: authorization: Bearer oth")));
  // The warning names the origin of the foreign URL and leaves out its path.
  EXPECT_THAT(lines, Contains(AllOf(HasSubstr("Not sending credentials to "
                                              "http://127.0.0.1:"),
                                    Not(HasSubstr("/b")))));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("other-token"))));
  EXPECT_THAT(server.WaitForRequests(1)[0].HeaderValues("authorization"),
              ElementsAre("Bearer tok"));
  EXPECT_FALSE(foreign.WaitForRequests(1)[0].HasHeader("authorization"));

  auto failing = std::make_shared<FixedCredentials>(
      Status(StatusCode::kUnauthenticated, "no token"));
  CurlRestClient bad(server.plain_url(), GetDefaultCurlHandleFactory(), {},
                     failing);
  // The error of the token source comes back unchanged, and the request is not sent.
  auto r = bad.Get(context, RestRequest("c"));
  EXPECT_EQ(r.status(), Status(StatusCode::kUnauthenticated, "no token"));
  // An empty token is not an error: the request goes out without an authorization header.
  auto empty = std::make_shared<FixedCredentials>(std::string());
  CurlRestClient anonymous(server.plain_url(), GetDefaultCurlHandleFactory(),
                           {}, empty);
  ASSERT_TRUE(Drain(anonymous.Get(context, RestRequest("d"))));
  auto requests = server.WaitForRequests(2);
  // Just "a" and "d" arrived here; a request "c" sent without its token would have made three.
  EXPECT_EQ(requests.size(), 2U);
  EXPECT_FALSE(requests[1].HasHeader("authorization"));
}

TEST(CurlRestClient, BareHostEndpointIsReadAsHttps) {
  HttpTestServer server;
  EchoRoutes(server);
  auto const authority = "127.0.0.1:" + std::to_string(server.tls_port());
  struct Case {
    std::string endpoint;
    std::string path;
    bool sent;
  } const cases[] = {
      {authority, "https://" + authority + "/tarnwell/v2/x", true},
      {"127.0.0.1", "https://127.0.0.1/x", true},
      {"127.0.0.1", "https://127.0.0.1:443/x", true},
      {authority, "http://" + authority + "/x", false},
      {"127.0.0.1", "https://127.0.0.1:8443/x", false},
      {"svc.example", "https://other.example/x", false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(CurlRestClient::SendsCredentialsTo(c.endpoint, "", c.path),
              c.sent)
        << c.endpoint << " " << c.path;
  }
  auto credentials = std::make_shared<FixedCredentials>(std::string("tok"));
  // The endpoint is a bare host and port, and the CA goes into both the factory and the client's
  // options, as the connection uses TLS.
  CurlRestClient client(authority, GetDefaultCurlHandleFactory(CaFile(server)),
                        CaFile(server), credentials);
  RestContext context;
  auto answer = Drain(client.Get(
      context, RestRequest("https://" + authority + "/tarnwell/v2/p")));
  ASSERT_TRUE(answer.ok()) << answer.status();
  EXPECT_THAT(server.WaitForRequests(1)[0].HeaderValues("authorization"),
              ElementsAre("Bearer tok"));
}

// A line break in a header could start a second header line. Such a call has to fail as a whole,
// with no part of it reaching the server.
TEST(CurlRestClient, LineBreaksInHeadersAreRefusedBeforeSending) {
  HttpTestServer server;
  EchoRoutes(server);
  auto client = MakeDefaultRestClient(server.plain_url(), {});
  // Covers CR LF, LF, CR and a zero byte in values, and a break in a name, on the context or on
  // the request. The string with the zero byte needs its length given, since it would otherwise
  // end at that byte.
  struct Case {
    std::string name;
    std::string value;
    bool in_context;
  } const cases[] = {
      {"x-korv-user-project", "quota\r\nx-injected: 1", true},
      {"x-korv-user-project", "quota\nx-injected: 1", false},
      {"x-other", "quota\rx", false},
      {"x-other", std::string("a\0b", 3), true},
      {"x-bad\r\nx-injected", "1", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    RestContext context;
    RestRequest request("/r");
    if (c.in_context) {
      context.AddHeader(c.name, c.value);
    } else {
      request.AddHeader(c.name, c.value);
    }
    auto get = client->Get(context, request);
    EXPECT_EQ(get.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(get.status().message(), HasSubstr("not sent"));
    // The message must not repeat the header's value.
    EXPECT_THAT(get.status().message(), Not(HasSubstr("quota")));
    // A call with a payload builds its transfer in the same way and must be refused too.
    auto post = client->Post(context, request, Span("{}"));
    EXPECT_EQ(post.status().code(), StatusCode::kInvalidArgument);
  }
  // Nothing reached the server; a clean header still goes out.
  RestContext context;
  context.AddHeader("x-korv-user-project", "quota");
  ASSERT_TRUE(Drain(client->Get(context, RestRequest("/ok"))));
  auto requests = server.WaitForRequests(1);
  // Five rows with two calls each left nothing in the log; any that got through would be counted
  // here, ahead of "/ok".
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].path, "/ok");
  EXPECT_FALSE(requests[0].HasHeader("x-injected"));
}

// An https endpoint behind an http proxy is reached through a CONNECT tunnel. One proxy demands a
// user and password, the other demands nothing.
TEST(CurlRestClient, ThroughConnectProxy) {
  HttpTestServer server;
  EchoRoutes(server);
  ConnectProxy::Config config;
  config.username = "user";
  config.password = "pass";
  ConnectProxy checked(config);
  ConnectProxy open;
  struct Case {
    std::string name;
    ConnectProxy* proxy;
    std::string user, password;
    bool ok;
  } const cases[] = {
      {"basic", &checked, "user", "pass", true},
      {"wrong password", &checked, "user", "nope", false},
      {"no credentials", &checked, "", "", false},
      {"open proxy", &open, "", "", true},
  };
  for (auto const& c : cases) {
    auto proxy = ProxyConfig()
                     .set_scheme("http")
                     .set_hostname("127.0.0.1")
                     .set_port(std::to_string(c.proxy->port()))
                     .set_username(c.user)
                     .set_password(c.password);
    auto client = MakePooledRestClient(
        server.tls_url(), CaFile(server).set<ProxyOption>(proxy));
    RestContext context;
    auto r = Drain(client->Get(context, RestRequest("via-proxy")));
    EXPECT_EQ(r.ok(), c.ok) << c.name << " " << r.status();
    // Refused rows end here: the proxy turned them away, so there is no response to inspect.
    if (!r) continue;
    EXPECT_EQ(r->status, 200);
    std::string const json = R"({"q": "via proxy"})";
    // The same pooled client sends a body through the proxy after its GET.
    auto post = Drain(client->Post(
        context,
        RestRequest("via-proxy").AddHeader("content-type", "application/json"),
        Span(json)));
    ASSERT_TRUE(post) << post.status();
    EXPECT_EQ(post->body, R"({"method": "POST"})");
  }
  // The checking proxy saw the accepted row first and the row without credentials last, and the
  // checks on the first and last record below depend on that order.
  auto records = checked.WaitForRecords(3);
  EXPECT_EQ(server.WaitForRequests(4).back().body, R"({"q": "via proxy"})");
  EXPECT_THAT(records[0].request_line, HasSubstr("CONNECT 127.0.0.1:"));
  EXPECT_TRUE(records[0].authorized);
  // Empty credentials are never sent.
  EXPECT_EQ(open.WaitForRecords(1)[0].headers.count("proxy-authorization"), 0U);
  EXPECT_EQ(records.back().headers.count("proxy-authorization"), 0U);
  // Two rows succeed with a GET and a POST each; the refused rows never reached the server.
  EXPECT_EQ(server.RequestCount(), 4U);
}

// Turns on HTTP logging and checks that the trace stays useful while secrets are cut short or
// replaced.
TEST(CurlRestClient, TraceRedactsCredentials) {
  HttpTestServer server;
  server.SetDefaultHandler([](HttpTestRequest const&) {
    auto r = HttpTestResponse::Text(200, "body-bytes");
    r.headers.emplace_back("set-cookie", "session=visible");
    return r;
  });
  ConnectProxy::Config config;
  config.username = "user";
  config.password = "proxy-secret";
  ConnectProxy proxy(config);
  // 200 characters, well above the 32 that the log keeps. The distinct first letter means a
  // matching prefix can only come from the start of the token.
  std::string const token = "T" + std::string(199, 'k');
  auto options = CaFile(server)
                     .set<LoggingComponentsOption>({"http"})
                     .set<ProxyOption>(ProxyConfig()
                                           .set_scheme("http")
                                           .set_hostname("127.0.0.1")
                                           .set_port(std::to_string(proxy.port()))
                                           .set_username("user")
                                           .set_password("proxy-secret"));
  CurlRestClient client(server.tls_url(), GetDefaultCurlHandleFactory(options),
                        options,
                        std::make_shared<FixedCredentials>(token));
  // Capturing starts before the call, so the proxy exchange and the request headers are included.
  ScopedLog log;
  RestContext context;
  auto r = Drain(client.Get(context, RestRequest("t")
                                         .AddHeader("x-korv-api-key", "key-secret")
                                         .AddHeader("Cookie", "c=cookie-secret")));
  ASSERT_TRUE(r) << r.status();
  // Joining all lines lets each negative check below cover the whole trace at once.
  std::string all;
  for (auto const& line : log.ExtractLines()) all += line + "\n";
  EXPECT_THAT(all, HasSubstr(": Bearer " + token.substr(0, 32) +
                             "...<truncated>..."));
  // One character more than the permitted prefix must not appear anywhere.
  EXPECT_THAT(all, Not(HasSubstr(token.substr(0, 33))));
  EXPECT_THAT(all, HasSubstr("x-korv-api-key: [censored]"));
  EXPECT_THAT(all, HasSubstr("cookie: [censored]"));
  EXPECT_THAT(all, HasSubstr("Proxy-Authorization: [censored]"));
  EXPECT_THAT(all, HasSubstr("set-cookie: session=visible"));
  // Body data is logged by its size, 10 for "body-bytes", and the loop below checks that the bytes
  // themselves are absent.
  EXPECT_THAT(all, HasSubstr("<< curl(Recv Data): size=10"));
  for (auto const* secret : {"key-secret", "cookie-secret", "body-bytes",
                             "cHJveHktc2VjcmV0"}) {
    EXPECT_THAT(all, Not(HasSubstr(secret))) << secret;
  }
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
