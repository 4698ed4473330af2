// The REST connection opened while connecting: the call after it reuses
// its connection, an endpoint never reached is reported with its name, and
// one that never answers holds nobody. These run again under
// ThreadSanitizer.
#include "cloud/odbc/tw_driver/internal/client_interface/rest_connection_opener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_request.h"
#include "cloud/internal/transport_failure.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::testing::HasSubstr;

// Trusts the CA that signed the test server's certificate; without it the TLS handshake would be
// refused.
Options CaFile(const HttpTestServer& server) {
  return Options{}.set<CARootsFilePathOption>(
      server.pki().ca().certificate_path);
}

// A port nothing listens on: bound, then closed.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel to pick a free one, and getsockname then reads back which it
  // chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(RestConnectionOpenerTest, TheNextCallReusesTheOpenedConnection) {
  HttpTestServer server;
  server.Route("GET", "/v1/ping", [](const HttpTestRequest&) {
    return HttpTestResponse::Text(200, "pong");
  });
  const Options options = CaFile(server);
  // The opener and the later client must share this one pool: the open connection passes from one
  // to the other through it.
  auto pool =
      std::make_shared<rest_internal::PooledCurlHandleFactory>(4, options);
  RestConnectionOpener opener(server.tls_url(), pool, options);
  // The minute is only an upper bound, as the wait ends with the answer. OK alone would also
  // follow from a timeout, so the recorded requests below are the real proof.
  EXPECT_TRUE(opener.AwaitConnection(std::chrono::minutes(1)).ok());

  auto client = rest_internal::MakeCurlClient(server.tls_url(), pool, options);
  rest_internal::RestContext context;
  auto response =
      client->Get(context, rest_internal::RestRequest("/v1/ping"));
  ASSERT_TRUE(response.ok()) << response.status();
  const auto requests = server.Requests();
  // One request from the opener and one from the client; a further one would mean that something
  // was sent twice.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/");
  // Sent without credentials.
  EXPECT_TRUE(requests[0].Header("authorization").empty());
  EXPECT_EQ(requests[1].path, "/v1/ping");
  EXPECT_EQ(requests[1].connection_id, requests[0].connection_id);
}

TEST(RestConnectionOpenerTest, AnEndpointNeverReachedIsNamed) {
  // Serves only to supply a CA for the options; the endpoint under test is the closed port.
  HttpTestServer server;
  const std::string endpoint =
      "https://127.0.0.1:" + std::to_string(ClosedPort());
  auto pool = std::make_shared<rest_internal::PooledCurlHandleFactory>(
      4, CaFile(server));
  RestConnectionOpener opener(endpoint, pool, CaFile(server));
  const Status reached = opener.AwaitConnection(std::chrono::minutes(1));
  ASSERT_FALSE(reached.ok());
  // A refused connection is neither a timeout nor a cancelled call, so the opener reports it as a
  // failure of the connect.
  EXPECT_TRUE(internal::IsServiceUnreachable(reached));
  EXPECT_THAT(reached.message(), HasSubstr(endpoint));
}

// A listener that accepts and never speaks: the wait ends at its bound
// with no failure, and dropping the opener ends the request.
TEST(RestConnectionOpenerTest, ASilentEndpointHoldsNobody) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address),
            0);
  // The kernel completes TCP connections for a listening socket even though accept is never
  // called. The request therefore connects and then waits for a TLS answer that does not come.
  ASSERT_EQ(::listen(fd, 4), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  HttpTestServer server;
  const Options options = CaFile(server);
  {
    // The block destroys the opener while the listener is still open. Closing the socket first
    // could end the request by itself, and the destructor's own cancel would go untested.
    auto pool =
        std::make_shared<rest_internal::PooledCurlHandleFactory>(4, options);
    RestConnectionOpener opener(
        "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), pool,
        options);
    // With a wait of zero the call returns at once; nothing is decided yet, so the failure still
    // has its initial OK value.
    EXPECT_TRUE(opener.AwaitConnection(std::chrono::milliseconds(0)).ok());
  }
  ::close(fd);
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
