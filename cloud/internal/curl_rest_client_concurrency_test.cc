// Many threads share one pooled client; run under ThreadSanitizer in CI.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;

// Eight threads compete for a pool of four handles, so handles are both reused and created beyond
// what the pool keeps.
TEST(CurlRestClientConcurrency, ManyThreadsOnePooledClient) {
  HttpTestServer server;
  server.SetDefaultHandler([](HttpTestRequest const& r) {
    return HttpTestResponse::Json(200, "{\"path\": \"" + r.path + "\"}");
  });
  auto factory = std::make_shared<PooledCurlHandleFactory>(4, Options{});
  CurlRestClient client(server.plain_url(), factory, {});
  constexpr int kThreads = 8;
  constexpr int kCalls = 20;
  std::vector<std::thread> threads;
  // One int per thread: each thread writes its own element, so no lock is needed, and the main
  // thread reads them after the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t != kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i != kCalls; ++i) {
        RestContext context;
        auto path = "t" + std::to_string(t) + "/" + std::to_string(i);
        auto response = client.Get(context, RestRequest(path));
        if (!response) {
          ++failures[t];
          continue;
        }
        auto body = ReadAll(std::move(**response).ExtractPayload());
        // The handler echoes the path, so a response delivered to the wrong thread shows up here:
        // call 7 of thread 3 expects "/t3/7".
        if (!body || *body != "{\"path\": \"/" + path + "\"}") ++failures[t];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_THAT(failures, ::testing::Each(0));
  // 8 threads times 20 calls make 160 requests, so nothing was lost or sent twice.
  EXPECT_EQ(server.RequestCount(), static_cast<std::size_t>(kThreads * kCalls));
  // By now every response is gone, and the pool holds no more than its limit even if eight handles
  // were in use at once.
  EXPECT_LE(factory->CurrentHandleCount(), 4U);
  EXPECT_EQ(factory->CurrentHandleCount(), factory->ActiveHandleCount());
}

}  // namespace
}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
