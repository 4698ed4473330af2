/*
 * Checks that the fake client answers, records and synchronises as the driver tests rely on. The
 * tests script an operation through its accessor, call the client method, then read the result and
 * the copies returned by `calls()`. Calls are recorded even when nothing is scripted, so some
 * tests discard a failing result and inspect the record alone. The last test parks one call inside
 * a handler while other threads call in.
 */
#include "testing/driver/fake_tw_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {
namespace {

using ::testing::ElementsAre;

// Follows one operation through its three sources: two queued answers are consumed in order, the
// third call finds neither queue nor handler, and the fourth reaches the handler set in between.
TEST(FakeTWClientTest, QueueThenHandlerThenNothing) {
  FakeTWClient fake;
  tw::ListFormatTable table;
  table.id = "p:d.t";
  fake.list_all_tables().Queue(std::vector<tw::ListFormatTable>{table});
  fake.list_all_tables().Queue(odbc_internal::StatusRecord("42000", "no", 403));
  auto first = fake.ListAllTables("p", "d", Options{});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->at(0).id, "p:d.t");
  auto second = fake.ListAllTables("p", "d", Options{});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.record()->native_error, 403);

  auto unscripted = fake.ListAllTables("p", "d", Options{});
  ASSERT_FALSE(unscripted.ok());
  EXPECT_EQ(unscripted.record()->sql_state, "HY000");
  EXPECT_EQ(unscripted.record()->message,
            "FakeTWClient: nothing scripted for ListAllTables");

  // The queue is empty by now; otherwise its front answer would win over the handler. Argument 1
  // is the dataset, so the returned id proves that the handler saw this call's arguments.
  fake.list_all_tables().SetHandler([](const FakeTWCall& call) {
    tw::ListFormatTable t;
    t.id = call.arguments.at(1);
    return ci::RecordOr<std::vector<tw::ListFormatTable>>(
        std::vector<tw::ListFormatTable>{t});
  });
  auto handled = fake.ListAllTables("p", "from_handler", Options{});
  ASSERT_TRUE(handled.ok());
  EXPECT_EQ(handled->at(0).id, "from_handler");
}

TEST(FakeTWClientTest, RecordsEveryCall) {
  FakeTWClient fake;
  (void)fake.FilterDatasets("p", {"f", true},
                            Options{}.set<ci::MaxRetriesOption>(6));
  (void)fake.GetTable("p", "d", "t", {"a", "b"}, tw::TableMetadataView::Full(),
                      Options{});
  (void)fake.ListAllProjects(Options{}.set<ci::MaxRetriesOption>(2));
  (void)fake.GetOAuth2Token();
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].operation, "FilterDatasets");
  // Arguments that are not strings are flattened to text: the filter's flag becomes "true", and
  // below the selected fields are joined as "a,b" and the view becomes "FULL".
  EXPECT_THAT(calls[0].arguments, ElementsAre("p", "f", "true"));
  EXPECT_EQ(calls[0].max_retries, 6);
  EXPECT_EQ(calls[1].operation, "GetTable");
  EXPECT_THAT(calls[1].arguments, ElementsAre("p", "d", "t", "a,b", "FULL"));
  EXPECT_EQ(calls[1].max_retries, 0);
  EXPECT_EQ(calls[2].operation, "ListAllProjects");
  EXPECT_EQ(calls[2].max_retries, 2);
  EXPECT_EQ(calls[3].operation, "GetOAuth2Token");
}

TEST(FakeTWClientTest, JobOperations) {
  FakeTWClient fake;
  const auto page = fake.QueryResults(tw::GetQueryResultsRequest{}, Options{});
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.status().message(),
            "FakeTWClient: nothing scripted for QueryResults");
  tw::GetQueryResults answer;
  answer.job_complete = true;
  fake.query_results().Queue(answer);
  EXPECT_TRUE(fake.QueryResults(tw::GetQueryResultsRequest{}, Options{}).ok());

  fake.get_all_query_results().Queue(answer);
  bool asked = false;
  // The callback sets `asked` when run. It captures by reference, so the copy kept by the fake may
  // be called only while `asked` is in scope.
  EXPECT_TRUE(fake.GetAllQueryResults("p", "j", "", 100000,
                                      Options{}.set<ci::MaxRetriesOption>(6),
                                      [&] { return asked = true; })
                  .ok());
  ASSERT_TRUE(static_cast<bool>(fake.last_cancelled()));
  EXPECT_TRUE(fake.last_cancelled()());
  EXPECT_TRUE(asked);
  const auto unscripted = fake.CancelJob("p", "j", "EU", Options{});
  ASSERT_FALSE(unscripted.ok());
  EXPECT_EQ(unscripted.record()->message,
            "FakeTWClient: nothing scripted for CancelJob");
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 4u);
  // Index 2, because the failed and the answered `QueryResults` calls take 0 and 1; `CancelJob` is
  // 3.
  EXPECT_EQ(calls[2].operation, "GetAllQueryResults");
  EXPECT_THAT(calls[2].arguments, ElementsAre("p", "j", "", "100000"));
  EXPECT_EQ(calls[2].max_retries, 6);
  EXPECT_THAT(calls[3].arguments, ElementsAre("p", "j", "EU"));
}

TEST(FakeTWClientTest, QueriesRecordModeAndParameters) {
  FakeTWClient fake;
  tw::QueryRequest request;
  request.query = "SELECT @a";
  request.parameter_mode = "NAMED";
  tw::QueryParameter a;
  a.name = "a";
  a.parameter_type.type = "STRING";
  a.parameter_value.value = "x_y";
  request.query_parameters = {a};
  (void)fake.Query("p", request, Options{});
  tw::PostQueryRequest post;
  post.project_id = "q";
  post.query_request = request;
  (void)fake.PostQuery(post, Options{});
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.parameter_mode, "NAMED");
    EXPECT_THAT(call.parameters, ElementsAre("a=STRING:x_y"));
  }
  // `Query` gets its project as a separate argument, `PostQuery` inside the request; "p" and "q"
  // show which source was recorded.
  EXPECT_THAT(calls[0].arguments, ElementsAre("p", "SELECT @a"));
  EXPECT_THAT(calls[1].arguments, ElementsAre("q", "SELECT @a"));
}

// Under ThreadSanitizer: a handler holds its call until released.
TEST(FakeTWClientTest, HandlerMayHoldACallWhileOthersProceed) {
  FakeTWClient fake;
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  bool released = false;
  fake.get_oauth2_token().SetHandler([&](const FakeTWCall&) {
    std::unique_lock<std::mutex> lock(mu);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
    return ci::RecordOr<AccessToken>(AccessToken{"held", {}});
  });
  std::thread held([&] { EXPECT_TRUE(fake.GetOAuth2Token().ok()); });
  {
    std::unique_lock<std::mutex> lock(mu);
    // Ensures that the held call is inside its handler before the other threads start; otherwise
    // they could finish first and prove nothing.
    cv.wait(lock, [&] { return entered; });
  }
  // Other operations and the record are not blocked by the held call.
  std::vector<std::thread> others;
  for (int i = 0; i < 8; ++i) {
    others.emplace_back([&] { (void)fake.ListAllProjects(Options{}); });
  }
  for (auto& t : others) t.join();
  // 8 + 1: the held call counts although its handler has not returned, so recording comes before
  // the answer.
  EXPECT_EQ(fake.calls().size(), 9u);
  {
    std::lock_guard<std::mutex> lock(mu);
    released = true;
  }
  cv.notify_all();
  // Must come before the end of scope: the thread uses `fake` and the locals by reference, and
  // destroying a joinable `std::thread` terminates the program.
  held.join();
}

}  // namespace
}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
