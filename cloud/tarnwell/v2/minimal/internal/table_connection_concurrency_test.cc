// One table connection shared by several threads, as the catalog functions
// use it; run again under ThreadSanitizer in CI.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "cloud/common_options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_client.h"
#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_client_environment.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Read as a table or as a one-page table list alike.
std::string const kBody =
    R"({"kind": "k", "etag": "e", "id": "p:d.t", "tableReference": {},)"
    R"( "tables": [{"kind": "k", "id": "x", "tableReference": {}}]})";

// Each thread tags its calls with its own project, and the recorded request headers then show
// whether options leaked between threads.
TEST(TableConnectionConcurrencyTest, CallsFromSeveralThreadsKeepTheirOptions) {
  // Unsets the variable so that the surrounding environment cannot supply an endpoint.
  testing_util::ScopedClientEnvironment env(
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_ENDPOINT", std::nullopt}});
  int const kThreads = 4;
  int const kCalls = 25;
  auto fake = std::make_shared<testing_util::FakeRestClient>();
  // One answer per request: 4 threads times 25 rounds times 2 calls gives 200.
  for (int i = 0; i != kThreads * kCalls * 2; ++i) fake->Answer(200, kBody);
  auto options = TableDefaultOptions(
      Options{}.set<EndpointOption>("http://127.0.0.1:1"));
  auto connection = std::make_shared<TableRestConnectionImpl>(
      CreateTableRestStub(options, fake->Handle()), options);
  TableClient client(connection);

  std::vector<std::thread> threads;
  // Each thread writes only its own element and the vector is never resized, so no lock is needed.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t != kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      auto const call =
          Options{}.set<UserProjectOption>("thread-" + std::to_string(t));
      for (int i = 0; i != kCalls; ++i) {
        GetTableRequest get;
        get.project_id = "p";
        if (!client.GetTable(get, call).ok()) ++failures[t];
        ListTablesRequest list;
        list.project_id = "p";
        // Pages are fetched on demand, so the loop has to drain the stream for the list request to
        // be sent.
        for (auto& e : client.ListTables(list, call)) {
          if (!e.ok()) ++failures[t];
        }
      }
    });
  }
  // The failure counts and recorded requests are read only after all threads have finished.
  for (auto& t : threads) t.join();
  EXPECT_THAT(failures, ::testing::Each(0));
  std::map<std::string, int> per_project;
  for (auto const& r : fake->requests()) {
    ++per_project[r.headers.at("x-korv-user-project").front()];
  }
  ASSERT_EQ(per_project.size(), static_cast<std::size_t>(kThreads));
  // Each project must own exactly 2 * 25 = 50 requests. One call sent with another thread's
  // options would show up as 49 and 51.
  for (auto const& kv : per_project) EXPECT_EQ(kv.second, 2 * kCalls) << kv.first;
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
