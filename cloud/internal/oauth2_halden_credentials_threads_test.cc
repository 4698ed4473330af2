// The metadata-server credentials shared by many threads, run under
// ThreadSanitizer: the account, project and universe-domain lookups (each
// behind its own mutex) and the universe-domain retry loop race against the
// fake metadata server over loopback, and every thread sees the same answers.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/universe_domain_options.h"
#include "testing/client/counting_retry_policy.h"
#include "testing/client/scoped_environment.h"
#include "testing/fake_service/auth/metadata_server.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeMetadataServer;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedEnvironment;

constexpr int kThreads = 8;

// Runs `body(i)` on kThreads threads released together.
template <typename Body>
void RunTogether(Body body) {
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i != kThreads; ++i) {
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() != 0) std::this_thread::yield();
      body(i);
    });
  }
  for (auto& t : threads) t.join();
}

class HaldenThreadsTest : public ::testing::Test {
 protected:
  HaldenThreadsTest() {
    metadata_.SetDefaultAccount("vm@p.test", {"s1", "s2"});
    metadata_.SetProjectId("threads-project");
    metadata_.SetUniverseDomain(FakeMetadataServer::UniverseDomainAnswer::kValue,
                                "u.test");
    metadata_.Mount(server_);
  }

  static HttpClientFactory Factory() {
    return [](Options const& o) {
      return rest_internal::MakeDefaultRestClient(std::string(), o);
    };
  }

  HttpTestServer server_;
  FakeMetadataServer metadata_;
  ScopedEnvironment root_{"KVX_METADATA_ROOT",
                          "127.0.0.1:" + std::to_string(server_.plain_port())};
};

TEST_F(HaldenThreadsTest, LookupsFromManyThreadsAgree) {
  HaldenCredentials creds(Options{}, Factory());
  std::atomic<int> failures{0};
  RunTogether([&](int i) {
    for (int round = 0; round != 5; ++round) {
      switch ((i + round) % 4) {
        case 0: {
          auto token = creds.GetToken(std::chrono::system_clock::now());
          if (!token || token->token != FakeMetadataServer::TokenText("vm@p.test")) {
            ++failures;
          }
          break;
        }
        case 1:
          if (auto p = creds.project_id(); !p || *p != "threads-project") ++failures;
          break;
        case 2:
          if (auto u = creds.universe_domain(); !u || *u != "u.test") ++failures;
          break;
        default:
          (void)creds.AccountEmail();
          (void)creds.scopes();
          break;
      }
    }
  });
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(creds.AccountEmail(), "vm@p.test");
  EXPECT_THAT(creds.scopes(), ::testing::ElementsAre("s1", "s2"));
}

TEST_F(HaldenThreadsTest, UniverseDomainRetryLoopsRace) {
  metadata_.SetUniverseDomain(
      FakeMetadataServer::UniverseDomainAnswer::kDropped);
  std::atomic<int> sleeps{0};
  auto const options =
      Options{}
          .set<internal::UniverseDomainRetryPolicyOption>(
              std::make_shared<testing_util::CountingRetryPolicy>(2))
          .set<internal::UniverseDomainBackoffPolicyOption>(
              std::make_shared<internal::ExponentialBackoffPolicy>(
                  std::chrono::milliseconds(1), std::chrono::milliseconds(2),
                  2.0));
  HaldenCredentials creds("default", options, Factory(),
                          [&sleeps](std::chrono::milliseconds) { ++sleeps; });
  std::atomic<int> unavailable{0};
  RunTogether([&](int) {
    auto u = creds.universe_domain();
    if (!u && u.status().code() == StatusCode::kUnavailable) ++unavailable;
  });
  EXPECT_EQ(unavailable.load(), kThreads);
  EXPECT_EQ(sleeps.load(), 2 * kThreads);

  metadata_.SetUniverseDomain(FakeMetadataServer::UniverseDomainAnswer::kValue,
                              "later.test");
  std::atomic<int> answered{0};
  RunTogether([&](int) {
    auto u = creds.universe_domain(Options{});
    if (u && *u == "later.test") ++answered;
  });
  EXPECT_EQ(answered.load(), kThreads);
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
