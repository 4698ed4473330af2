// The limit on response bodies: every body the transport reads, error
// bodies too, stops at `MaximumResponseBodySizeOption` bytes, an endless
// one included, and the clients of the token fetchers stop at 1 MiB.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cloud/common_options.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/internal/rest_response.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::testing::HasSubstr;

// Drives real GET requests over TLS against a local server whose routes answer with a body of a
// chosen length or one without an end. Each test registers the routes, builds a client that trusts
// the server's certificate authority, and reads the answer through one helper that folds the
// request, the HTTP status and the body into a single result. The limit is then checked from both
// sides: a body of exactly that many bytes passes, a longer one fails.
Options CaFile(HttpTestServer const& server) {
  return Options{}.set<CARootsFilePathOption>(
      server.pki().ca().certificate_path);
}

// The limit can be hit while an error body is turned into a status or while a successful body is
// read, so both paths end in the same StatusOr and a test need not know which one failed.
StatusOr<std::string> GetBody(RestClient& client, std::string const& path) {
  RestContext context;
  auto response = client.Get(context, RestRequest(path));
  if (!response) return std::move(response).status();
  if (IsHttpError(**response)) return AsStatus(*std::move(response));
  return ReadAll(std::move(**response).ExtractPayload());
}

void ServeBodies(HttpTestServer& server) {
  server.Route("GET", "/sized/*", [](HttpTestRequest const& r) {
    // sizeof counts the terminating null, hence the - 1: "/sized/102401" loses 7 characters and
    // leaves 102401.
    auto const size = std::stoul(r.path.substr(sizeof("/sized/") - 1));
    auto response = HttpTestResponse::Text(200, std::string(size, 'x'));
    // A chunked answer does not announce its length, so the excess shows only as bytes arrive.
    response.chunked = r.query == "chunked";
    return response;
  });
  server.Route("GET", "/endless", [](HttpTestRequest const&) {
    auto response = HttpTestResponse::Json(200, R"({"rows": []}    )");
    response.chunked = true;
    response.endless_body = true;
    return response;
  });
  server.Route("GET", "/endless-error", [](HttpTestRequest const&) {
    auto response = HttpTestResponse::Json(
        503, R"({"error": {"code": 503, "message": "busy"}})");
    response.chunked = true;
    response.endless_body = true;
    return response;
  });
}

TEST(CurlResponseLimit, BodiesUpToTheLimitAndPastIt) {
  HttpTestServer server;
  ServeBodies(server);
  std::size_t const limit = 100 * 1024;
  // The limit is inclusive: 102400 bytes pass and 102401 fail, with and without chunking.
  struct Case {
    std::string path;
    bool ok;
  } const cases[] = {
      {"/sized/0", true},
      {"/sized/102400", true},
      {"/sized/102400?chunked", true},
      {"/sized/102401", false},
      {"/sized/102401?chunked", false},
      {"/sized/5000000", false},
      {"/endless", false},
  };
  // One client serves all the cases, so those after a failure also show that an aborted transfer
  // leaves it usable.
  auto client = MakeDefaultRestClient(
      server.tls_url(),
      CaFile(server).set<MaximumResponseBodySizeOption>(limit));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    auto body = GetBody(*client, c.path);
    ASSERT_EQ(body.ok(), c.ok) << body.status();
    if (c.ok) continue;
    EXPECT_TRUE(IsResponseTooLarge(body.status())) << body.status();
    EXPECT_THAT(body.status().message(), HasSubstr("102400 bytes"));
  }
  // The connection that carried the endless answer is gone; the next call
  // works on a fresh one.
  EXPECT_TRUE(GetBody(*client, "/sized/10").ok());
}

// The 503 headers arrive intact, so the failure comes from reading the error body, before the HTTP
// status can become the result.
TEST(CurlResponseLimit, EndlessErrorBodyFailsWithTheLimitNotTheHttpStatus) {
  HttpTestServer server;
  ServeBodies(server);
  auto client = MakeDefaultRestClient(
      server.tls_url(),
      CaFile(server).set<MaximumResponseBodySizeOption>(64 * 1024));
  auto body = GetBody(*client, "/endless-error");
  ASSERT_FALSE(body.ok());
  // OUT_OF_RANGE: no retry policy takes it for a transient failure, as it
  // would the 503.
  EXPECT_EQ(body.status().code(), StatusCode::kOutOfRange);
  EXPECT_TRUE(IsResponseTooLarge(body.status()));
  EXPECT_THAT(body.status().message(), HasSubstr("65536 bytes"));
}

TEST(CurlResponseLimit, TokenClientsStopAtOneMebibyte) {
  HttpTestServer server;
  ServeBodies(server);
  auto factory = DefaultHttpClientFactory();
  // The smaller of the option and the token limit wins: no option and 1 GiB both give
  // kMaxTokenResponseBytes, while 2000 stays 2000.
  struct Case {
    Options options;
    std::size_t limit;
  } const cases[] = {
      {CaFile(server), kMaxTokenResponseBytes},
      {CaFile(server).set<MaximumResponseBodySizeOption>(std::size_t{1} << 30),
       kMaxTokenResponseBytes},
      {CaFile(server).set<MaximumResponseBodySizeOption>(2000), 2000},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.limit);
    auto client = factory(c.options);
    // The factory takes options but no endpoint, so the full URL goes in as the request path.
    auto body = GetBody(*client, server.tls_url() + "/endless");
    ASSERT_FALSE(body.ok());
    EXPECT_TRUE(IsResponseTooLarge(body.status())) << body.status();
    EXPECT_THAT(body.status().message(),
                HasSubstr(std::to_string(c.limit) + " bytes"));
    // Reuses the client whose last transfer was cut off, now with a body of exactly the limit.
    auto fits = GetBody(*client, server.tls_url() + "/sized/" +
                                     std::to_string(c.limit));
    EXPECT_TRUE(fits.ok()) << fits.status();
  }
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
