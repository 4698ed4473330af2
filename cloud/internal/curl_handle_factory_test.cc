/*
 * These tests cover how curl handle factories turn trust options into settings, when factories and
 * process pools are shared, and how a pool hands handles out again. Some build factories directly
 * and look at their accessors and counters; others drive a REST client against a local test
 * server, so that a TLS handshake or a finished transfer shows the effect. A handle taken from a
 * factory is given back with a disposition, and the counters are read after that step.
 */
#include "cloud/internal/curl_handle_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <atomic>

#include "cloud/credentials.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/http_payload.h"
#include "cloud/internal/transport_failure.h"
#include "cloud/rest_options.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::testing::ElementsAre;
using ::testing::Optional;

// Sharing is tested by comparing each result with the factory returned for no options. The CA file
// option counts by its value, so an empty name still gets the shared factory, while the in-memory
// option counts by its presence, so even an empty list gets a factory of its own.
TEST(GetDefaultCurlHandleFactory, SharedUnlessCaSettingsDecide) {
  auto const shared = GetDefaultCurlHandleFactory();
  struct Case {
    std::string name;
    Options options;
    bool is_shared;
  } const cases[] = {
      {"none", {}, true},
      {"ca path only", Options{}.set<CAPathOption>("/nowhere"), true},
      {"empty ca file", Options{}.set<CARootsFilePathOption>(""), true},
      {"ca file", Options{}.set<CARootsFilePathOption>("/x.pem"), false},
      {"ca in memory", Options{}.set<experimental::CAInMemoryOption>({"pem"}),
       false},
      {"empty ca list", Options{}.set<experimental::CAInMemoryOption>({}),
       false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(GetDefaultCurlHandleFactory(c.options) == shared, c.is_shared)
        << c.name;
  }
  EXPECT_EQ(shared->cainfo(), std::nullopt);
}

TEST(CurlHandleFactory, SettingsFromOptions) {
  auto callback = [](CURL*, void*, void*) { return CURLE_OK; };
  auto all = Options{}
                 .set<experimental::SslCtxCallbackOption>(callback)
                 .set<experimental::CAInMemoryOption>({"pem"})
                 .set<CARootsFilePathOption>("/ca.pem")
                 .set<CAPathOption>("/ca");
  // With a TLS-context callback set, the factory drops the CA list and the CA file given beside
  // it, which is why both read as absent below.
  PooledCurlHandleFactory only_callback(2, all);
  EXPECT_TRUE(static_cast<bool>(only_callback.ssl_ctx_callback()));
  EXPECT_TRUE(only_callback.ca_certs().empty());
  EXPECT_EQ(only_callback.cainfo(), std::nullopt);

  DefaultCurlHandleFactory files(Options{}
                                     .set<CARootsFilePathOption>("/ca.pem")
                                     .set<CAPathOption>(""));
  // An empty CA path is kept as an empty string and is distinct from an unset one, which would
  // read as nullopt.
  EXPECT_THAT(files.cainfo(), Optional(std::string("/ca.pem")));
  EXPECT_THAT(files.capath(), Optional(std::string()));

  DefaultCurlHandleFactory empty_list(
      Options{}.set<experimental::CAInMemoryOption>({}));
  // The empty list is accepted by the constructor; the error appears when a handle is asked for.
  auto handle = empty_list.CreateHandle();
  EXPECT_EQ(handle.status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(handle.status().message(), "No CA certificates specified");

  // Null handles are ignored.
  only_callback.CleanupHandle(CurlPtr(), HandleDisposition::kKeep);
  only_callback.CleanupMultiHandle(CurlMulti(), HandleDisposition::kKeep);
  EXPECT_EQ(only_callback.ActiveHandleCount(), 0U);
  EXPECT_EQ(only_callback.CurrentMultiHandleCount(), 0U);
}

TEST(CurlHandleFactory, PoolReusesTheLastHandleGivenBack) {
  PooledCurlHandleFactory pool(2, {});
  auto a = pool.CreateHandle();
  auto b = pool.CreateHandle();
  ASSERT_TRUE(a && b);
  // The raw address is saved because b is moved from below, and the address is what identifies the
  // handle when it comes out again.
  auto* const b_raw = b->get();
  pool.CleanupHandle(*std::move(a), HandleDisposition::kKeep);
  pool.CleanupHandle(*std::move(b), HandleDisposition::kKeep);
  auto again = pool.CreateHandle();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), b_raw);
  // The active count covers handles that are out as well as idle ones: here one is out and one is
  // idle, which makes 2.
  EXPECT_EQ(pool.ActiveHandleCount(), 2U);
  // A discarded handle leaves the count, so it falls from 2 to 1, and the one left is the idle
  // handle that came from a.
  pool.CleanupHandle(*std::move(again), HandleDisposition::kDiscard);
  EXPECT_EQ(pool.ActiveHandleCount(), 1U);
  EXPECT_EQ(pool.CurrentHandleCount(), 1U);
}

TEST(CurlHandleFactory, TlsContextCallbackWins) {
  HttpTestServer server;
  server.SetDefaultHandler([](HttpTestRequest const&) {
    return HttpTestResponse::Text(200, "trusted");
  });
  std::atomic<int> calls{0};
  // This pointer is borrowed from the server's key material, so the server must outlive the
  // transfer that runs the callback.
  X509* ca = server.pki().ca().certificate.get();
  // The callback alone makes the test CA trusted; the other settings would
  // fail the handshake if they were used.
  auto callback = [&calls, ca](CURL* handle, void* ssl_ctx, void* user) {
    ++calls;
    // The callback expects null for both the handle and the user pointer. Another value returns an
    // error code, which fails the handshake and so the request below.
    if (handle != nullptr || user != nullptr) return CURLE_ABORTED_BY_CALLBACK;
    X509_STORE_add_cert(SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx)),
                        ca);
    return CURLE_OK;
  };
  auto options = Options{}
                     .set<experimental::SslCtxCallbackOption>(callback)
                     .set<experimental::CAInMemoryOption>({"not a pem"})
                     .set<CARootsFilePathOption>("/nowhere/ca.pem");
  auto client = MakePooledRestClient(server.tls_url(), options);
  RestContext context;
  auto r = client->Get(context, RestRequest("x"));
  ASSERT_TRUE(r) << r.status();
  EXPECT_EQ((*r)->StatusCode(), 200);
  // One request opens one TLS connection, so the callback runs once.
  EXPECT_EQ(calls.load(), 1);
}

// One pool per process and trust settings: the connections (and the CA
// file read) of one client serve the next with the same settings, never a
// client trusting other roots.
TEST(GetProcessCurlHandlePool, OnePoolPerTrustSettingsAndSize) {
  auto const a = Options{}.set<CARootsFilePathOption>("/a.pem");
  auto const b = Options{}.set<CARootsFilePathOption>("/b.pem");
  auto const in_memory = Options{}.set<experimental::CAInMemoryOption>({"pem"});
  EXPECT_EQ(GetProcessCurlHandlePool(4, a), GetProcessCurlHandlePool(4, a));
  EXPECT_NE(GetProcessCurlHandlePool(4, a), GetProcessCurlHandlePool(4, b));
  // The size is part of what selects a pool, so the same CA file with 4 and with 5 gives two
  // pools.
  EXPECT_NE(GetProcessCurlHandlePool(4, a), GetProcessCurlHandlePool(5, a));
  EXPECT_NE(GetProcessCurlHandlePool(4, a), GetProcessCurlHandlePool(4, in_memory));
  EXPECT_EQ(GetDefaultCurlHandleFactory(a), GetDefaultCurlHandleFactory(a));
  EXPECT_EQ(GetDefaultCurlHandleFactory(in_memory),
            GetDefaultCurlHandleFactory(in_memory));
  // A TLS-context callback is code no key describes: never shared.
  auto callback = Options{}.set<experimental::SslCtxCallbackOption>(
      [](CURL*, void*, void*) { return CURLE_OK; });
  EXPECT_NE(GetProcessCurlHandlePool(4, callback),
            GetProcessCurlHandlePool(4, callback));
}

// A pool knows when an idle handle of it was answered by an origin lately.
TEST(CurlHandleFactory, PoolKnowsItHoldsALiveConnection) {
  HttpTestServer server;
  server.SetDefaultHandler([](HttpTestRequest const&) {
    return HttpTestResponse::Text(200, "hello");
  });
  auto pool = std::make_shared<PooledCurlHandleFactory>(2, Options{});
  auto const origin = internal::EndpointOfUrl(server.plain_url());
  // No handle has been returned yet, so there is no idle connection to report.
  EXPECT_FALSE(pool->HoldsLiveConnection(origin, std::chrono::seconds(30)));
  auto client = MakeCurlClient(server.plain_url(), pool, Options{});
  RestContext context;
  auto r = client->Get(context, RestRequest("x"));
  ASSERT_TRUE(r) << r.status();
  // The body is read to its end on purpose: CurlImpl discards the handle of a transfer dropped
  // early, and the pool would then have no idle handle to find.
  auto body = ReadAll(std::move(**r).ExtractPayload());
  ASSERT_TRUE(body) << body.status();
  EXPECT_EQ(*body, "hello");
  r->reset();  // gives its handle back
  EXPECT_TRUE(pool->HoldsLiveConnection(origin, std::chrono::seconds(30)));
  // The match is by origin: the idle handle was answered by the test server, which says nothing
  // about another address and port.
  EXPECT_FALSE(pool->HoldsLiveConnection("http://127.0.0.1:1",
                                         std::chrono::seconds(30)));
  // A handle taken out leaves none idle: nothing to count on.
  auto taken = pool->CreateHandle();
  ASSERT_TRUE(taken);
  EXPECT_FALSE(pool->HoldsLiveConnection(origin, std::chrono::seconds(30)));
  pool->CleanupHandle(*std::move(taken), HandleDisposition::kKeep);
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
