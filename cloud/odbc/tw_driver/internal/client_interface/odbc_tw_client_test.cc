/*
 * Tests the client against fake REST clients and fixed resource-manager connections, so no request
 * reaches a real service. `Fixture` builds a client over four fakes and a recording sleeper; a
 * test queues answers on a fake, calls an operation, then checks the result together with the
 * number of requests and waits. Answers must be queued before the call that uses them. The later
 * tests cover objects without clients, calls from several threads, and the choice between the REST
 * listing, the listing under a parent and the search.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "testing/client/fake_steady_clock.h"
#include "testing/driver/fake_rest_clients.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeDatasetClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeJobClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeProjectClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::MakeFakeTableClient;
using ::korvel::cloud::odbc_tw_driver_internal::testing::RestErrorBody;
using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::RecordingSleeper;
using ::testing::ElementsAre;

// Gives the same answer, token or failure, however often it is asked, so a test decides the
// outcome of a fetch by the value it passes in.
class FixedGenerator : public oauth2::AccessTokenGenerator {
 public:
  explicit FixedGenerator(StatusOr<AccessToken> answer)
      : answer_(std::move(answer)) {}
  StatusOr<AccessToken> GetToken() override { return answer_; }

 private:
  StatusOr<AccessToken> answer_;
};

// The order of the fields matters: members are initialised as declared, and `client` is built from
// the fakes and the sleeper, so it has to come last. Moved up, it would read members that do not
// exist yet.
struct Fixture {
  // The client is given the sleeper and that sleeper's own clock, so a wait advances the time the
  // client reads without blocking the test.
  explicit Fixture(StatusOr<AccessToken> token = AccessToken{"t", {}})
      : client(MakeFakeDatasetClient(datasets), MakeFakeJobClient(jobs),
               MakeFakeProjectClient(projects),
               MakeFakeTableClient(tables),
               std::make_shared<FixedGenerator>(std::move(token)), sleeper,
               sleeper.clock()) {}
  std::shared_ptr<FakeRestClient> datasets = std::make_shared<FakeRestClient>();
  std::shared_ptr<FakeRestClient> jobs = std::make_shared<FakeRestClient>();
  std::shared_ptr<FakeRestClient> projects = std::make_shared<FakeRestClient>();
  std::shared_ptr<FakeRestClient> tables = std::make_shared<FakeRestClient>();
  RecordingSleeper sleeper;
  ODBCTWClient client;
};

// Each fake gets a single answer and must show a single request, so an operation sent to the wrong
// client would show up in the counts.
TEST(ODBCTWClientTest, ForwardsToEachClient) {
  Fixture f;
  f.datasets->Answer(200, R"({"kind": "k", "etag": "e"})");
  f.projects->Answer(200, R"({"kind": "k", "etag": "e", "totalItems": 0})");
  f.tables->Answer(200, R"({"kind": "k", "etag": "e"})");
  EXPECT_TRUE(f.client.FilterDatasets("p", {}, Options{}).ok());
  EXPECT_TRUE(f.client.ListAllProjects(Options{}).ok());
  EXPECT_TRUE(f.client.ListAllTables("p", "d", Options{}).ok());
  EXPECT_EQ(f.datasets->requests().size(), 1u);
  EXPECT_EQ(f.projects->requests().size(), 1u);
  EXPECT_EQ(f.tables->requests().size(), 1u);
  // The client must hold the very clock it was given; this compares the pointers, not the times.
  EXPECT_EQ(f.client.clock(), f.sleeper.clock());
}

TEST(ODBCTWClientTest, GetTableWaitsOnTheClientsSleeper) {
  Fixture f;
  // A 403 is normally final, but this one reports an exceeded rate limit and is retried. The
  // success queued after it is reached by the second attempt.
  f.tables->Answer(403, RestErrorBody(403, "Exceeded rate limits: reads",
                                      "PERMISSION_DENIED"));
  f.tables->Answer(200, R"({"kind": "k", "etag": "e", "id": "p:d.t",
      "tableReference": {"projectId": "p", "datasetId": "d", "tableId": "t"}})");
  const auto start = f.sleeper.clock()->Now();
  const auto table =
      f.client.GetTable("p", "d", "t", {}, tw::TableMetadataView::Full(),
                        Options{}.set<MaxRetriesOption>(1));
  ASSERT_TRUE(table.ok()) << table.record()->message;
  ASSERT_EQ(f.sleeper.sleeps().size(), 1u);
  // The start time was read from the same fake clock, so the time passed equals the one recorded
  // wait exactly. A wait made elsewhere, or a second one, would break the equality.
  EXPECT_EQ(f.sleeper.clock()->Now() - start, f.sleeper.sleeps()[0]);
}

TEST(ODBCTWClientTest, JobOperationsUseTheJobClientAndTheClientsClock) {
  Fixture f;
  // The first two answers serve `GetAllQueryResults`: the job is unfinished, then complete with
  // one row. The third is left for the single page fetched by `QueryResults`.
  f.jobs->Answer(200, R"({"kind": "k", "etag": "e", "jobComplete": false})");
  f.jobs->Answer(200, R"({"kind": "k", "etag": "e", "jobComplete": true,
                          "rows": [{"f": [{"v": "1"}]}]})");
  f.jobs->Answer(200, R"({"kind": "k", "etag": "e", "jobComplete": true})");
  // The empty string is the location, and a time-out of 0 sets no limit, so the polling ends
  // because the job completes.
  const auto all = f.client.GetAllQueryResults("p", "j", "", 0, Options{});
  ASSERT_TRUE(all.ok()) << all.record()->message;
  EXPECT_EQ(all->rows.size(), 1u);
  // 200 ms, a backoff wait, 200 ms: all on the client's sleeper.
  EXPECT_EQ(f.sleeper.sleeps().size(), 3u);
  const auto page = f.client.QueryResults(tw::GetQueryResultsRequest{}, Options{});
  EXPECT_TRUE(page.ok());
  // The empty project id is refused with native error 400 before anything is sent.
  const auto jobs = f.client.ListAllJobs("", "j", Options{});
  ASSERT_FALSE(jobs.ok());
  EXPECT_EQ(jobs.record()->native_error, 400);
  // Two requests for the merged results and one for the single page; the refused job listing adds
  // none.
  EXPECT_EQ(f.jobs->requests().size(), 3u);
}

TEST(ODBCTWClientTest, GetOAuth2Token) {
  const AccessToken token{"abc", std::chrono::system_clock::time_point(
                                     std::chrono::seconds(100))};
  Fixture good(token);
  const auto result = good.client.GetOAuth2Token();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, token);

  // An unauthenticated status is not one of the transient failures, so the fetch is not repeated.
  // It comes back as SQLSTATE 28000 with native error 401, and the message gains the "[Tarnwell] "
  // prefix.
  Fixture bad(Status(StatusCode::kUnauthenticated, "invalid_grant"));
  const auto failure = bad.client.GetOAuth2Token();
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.record()->sql_state, "28000");
  EXPECT_EQ(failure.record()->native_error, 401);
  EXPECT_EQ(failure.record()->message, "[Tarnwell] invalid_grant");
}

TEST(ODBCTWClientTest, StatementsWithoutAProjectAreRefusedBeforeSending) {
  Fixture f;
  // Its `project_id` is left empty on purpose; only the query text is set, so the missing project
  // is what gets it refused.
  tw::PostQueryRequest post;
  post.query_request.query = "SELECT 1";
  const std::vector<odbc_internal::StatusRecord> refusals = {
      f.client.Query("", tw::QueryRequest{}, Options{}).record_or_success(),
      f.client.PostQuery(post, Options{}).record_or_success(),
      f.client.InsertJob("", tw::Job{}, Options{}).record_or_success(),
  };
  // The message must name both ways to supply a project, the connection key and the attribute,
  // because the user sees this text and has to act on it.
  for (const auto& r : refusals) {
    EXPECT_EQ(r.sql_state, "HY000");
    EXPECT_THAT(r.message, ::testing::HasSubstr("Catalog"));
    EXPECT_THAT(r.message, ::testing::HasSubstr("SQL_ATTR_CURRENT_CATALOG"));
  }
  // No answers were queued, and the empty request list shows that the refusals came before the job
  // client was used.
  EXPECT_TRUE(f.jobs->requests().empty());
}

// The base constructor that makes an object without clients is protected, so a subclass is needed
// to reach it.
class ClientLess : public ODBCTWClient {
 public:
  ClientLess() = default;
};

TEST(ODBCTWClientTest, ClientLessObjectFailsEveryOperation) {
  ClientLess client;
  EXPECT_FALSE(client.FilterDatasets("p", {}, Options{}).ok());
  EXPECT_FALSE(client.ListAllProjects(Options{}).ok());
  EXPECT_FALSE(client.ListAllTables("p", "d", Options{}).ok());
  EXPECT_FALSE(client.GetTable("p", "d", "t", {}, tw::TableMetadataView::Full(),
                               Options{})
                   .ok());
  EXPECT_FALSE(client.Query("p", tw::QueryRequest{}, Options{}).ok());
  EXPECT_FALSE(client.CancelJob("p", "j", "", Options{}).ok());
  EXPECT_FALSE(client.QueryResults(tw::GetQueryResultsRequest{}, Options{}).ok());
  EXPECT_FALSE(client.GetAllQueryResults("p", "j", "", 0, Options{}).ok());
  // Fails for want of a token generator, which is a separate check from the one on the clients,
  // though both give the same record.
  const auto token = client.GetOAuth2Token();
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.record()->sql_state, "HY000");
  // Even without clients, the real clock and a blocking sleeper are filled in, so doubles that use
  // them need not supply their own.
  EXPECT_NE(client.clock(), nullptr);
  EXPECT_TRUE(static_cast<bool>(client.sleeper()));
}

// Under ThreadSanitizer: statements of one connection share the client.
TEST(ODBCTWClientTest, SharedByManyThreads) {
  Fixture f;
  constexpr int kThreads = 8;
  // Queued before any thread starts, one answer per thread and fake. The answers on a fake are
  // identical, so it does not matter which thread takes which.
  for (int i = 0; i < kThreads; ++i) {
    f.tables->Answer(200, R"({"kind": "k", "etag": "e"})");
    f.datasets->Answer(200, R"({"kind": "k", "etag": "e"})");
  }
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < kThreads; ++i) {
    // Failures are counted rather than asserted inside the threads. Eight threads with three
    // operations each must bring the counter to 24.
    threads.emplace_back([&] {
      if (f.client.ListAllTables("p", "d", Options{}).ok()) ++ok;
      if (f.client.FilterDatasets("p", {}, Options{}).ok()) ++ok;
      if (f.client.GetOAuth2Token().ok()) ++ok;
    });
  }
  // The threads refer to `f` and `ok` by reference, so they must be joined before the count is
  // read and those objects go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 3 * kThreads);
}

// Resource-manager connections answering from fixed data: the listing and
// the search give their own project, and every project's warehouse API is
// enabled.
class FixedProjects : public resourcemanager_v3::ProjectsConnection {
 public:
  StreamRange<korvel::cloud::resourcemanager::v3::Project> ListProjects(
      korvel::cloud::resourcemanager::v3::ListProjectsRequest r) override {
    // Recorded so the test can check which parents were asked for, and in what order.
    parents.push_back(r.parent());
    return One("listed", 1);
  }
  StreamRange<korvel::cloud::resourcemanager::v3::Project> SearchProjects(
      korvel::cloud::resourcemanager::v3::SearchProjectsRequest r) override {
    queries.push_back(r.query());
    return One("found", 2);
  }
  std::vector<std::string> parents, queries;

 private:
  // Builds a stream of one project. The reader returns the project on its first call and an OK
  // status on the second, which ends the stream; `mutable` lets the copied `done` flag change
  // between the calls.
  static StreamRange<korvel::cloud::resourcemanager::v3::Project> One(
      std::string id, int number) {
    korvel::cloud::resourcemanager::v3::Project p;
    p.set_project_id(id);
    p.set_name("projects/" + std::to_string(number));
    bool done = false;
    return internal::MakeStreamRange<korvel::cloud::resourcemanager::v3::Project>(
        [p, done]() mutable
        -> std::variant<Status, korvel::cloud::resourcemanager::v3::Project> {
          if (done) return Status();
          done = true;
          return p;
        });
  }
};

// Reports the service as enabled whatever is asked, so the enabled-projects filter drops nothing
// and the listings depend on `FixedProjects` alone.
class EnabledEverywhere : public serviceusage_v1::ServiceUsageConnection {
 public:
  StatusOr<korvel::api::serviceusage::v1::Service> GetService(
      korvel::api::serviceusage::v1::GetServiceRequest const&) override {
    korvel::api::serviceusage::v1::Service s;
    s.set_state(korvel::api::serviceusage::v1::Service::ENABLED);
    return s;
  }
};

// Held by the client, never called.
class UnusedReadConnection : public tarnwell_storage_v1::TarnwellReadConnection {};

// Each source returns a project with its own id, "rest", "listed" or "found", so the id in the
// result tells which path was taken.
TEST(ODBCTWClientTest, ListAllProjectsChoosesItsListing) {
  auto rest = std::make_shared<FakeRestClient>();
  auto rm = std::make_shared<FixedProjects>();
  ODBCTWClient client(
      MakeFakeDatasetClient(std::make_shared<FakeRestClient>()),
      MakeFakeJobClient(std::make_shared<FakeRestClient>()),
      MakeFakeProjectClient(rest), resourcemanager_v3::ProjectsClient(rm),
      serviceusage_v1::ServiceUsageClient(std::make_shared<EnabledEverywhere>()),
      MakeFakeTableClient(std::make_shared<FakeRestClient>()),
      tarnwell_storage_v1::TarnwellReadClient(
          std::make_shared<UnusedReadConnection>()),
      std::make_shared<FixedGenerator>(AccessToken{"t", {}}));
  // A failed result is reported and gives an empty list; the second test of `ok()` keeps it from
  // being dereferenced.
  auto ids = [](RecordOr<std::vector<tw::Project>> const& r) {
    std::vector<std::string> out;
    EXPECT_TRUE(r.ok()) << r.record()->message;
    if (r.ok()) {
      for (auto const& p : *r) out.push_back(p.id);
    }
    return out;
  };
  rest->Answer(200, R"({"kind": "k", "etag": "e", "totalItems": 1, "projects": [
      {"kind": "k", "id": "rest", "numericId": "7",
       "projectReference": {"projectId": "rest"}}]})");
  EXPECT_THAT(ids(client.ListAllProjects(Options{})), ElementsAre("rest"));
  rest->Answer(200, R"({"kind": "k", "etag": "e", "totalItems": 1, "projects": [
      {"kind": "k", "id": "rest", "numericId": "7",
       "projectReference": {"projectId": "rest"}}]})");
  // With the flag false, the parent and the query have no effect and the REST listing answers
  // again, using the second queued response.
  EXPECT_THAT(ids(client.ListAllProjects(Options{}, "folders/1", "q", false)),
              ElementsAre("rest"));
  // Both a parent and a query are given, and the parent wins; "q" is missing from the recorded
  // queries below.
  EXPECT_THAT(ids(client.ListAllProjects(Options{}, "folders/1", "q", true)),
              ElementsAre("listed"));
  EXPECT_THAT(ids(client.ListAllProjects(Options{}, "", "", true)),
              ElementsAre("found"));

  EXPECT_EQ(client.ListProjectsParent(), "");
  // From here on the short overload goes to the resource manager, though the same call returned
  // the REST project above.
  client.SetListProjectsParent("organizations/9");
  EXPECT_THAT(ids(client.ListAllProjects(Options{})), ElementsAre("listed"));
  EXPECT_THAT(rm->parents, ElementsAre("folders/1", "organizations/9"));
  // The one search was made with an empty query, yet the connection received "state:ACTIVE": the
  // search adds the condition for active projects itself.
  EXPECT_THAT(rm->queries, ElementsAre("state:ACTIVE"));
  // Only the first two calls used REST; the three through the resource manager sent nothing there.
  EXPECT_EQ(rest->requests().size(), 2u);
}

TEST(ODBCTWClientTest, ResourceManagerListingNeedsItsClients) {
  // `Fixture` uses the shorter constructor, so the base clients are present but the projects and
  // service-usage clients are empty. The call must return an error rather than dereference them.
  Fixture f;
  auto result = f.client.ListAllProjects(Options{}, "folders/1", "", true);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->sql_state, "HY000");
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
