// The job client over real libcurl against the in-process service fake,
// plain and TLS: paging, polling, cancellation, retries, errors kept
// intact, request ids, and the cell forms of every column type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_access_token_credentials.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "testing/client/scoped_client_environment.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::fake_service::FakeWarehouse;
using ::korvel::cloud::fake_service::kTestToken;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ms = std::chrono::milliseconds;

// The parameter picks the scheme: true connects to the fake's TLS address, false to the plain one.
// GoogleTest builds a new fixture for each test, so armed failures, call counts and jobs in fake_
// do not carry over from one test to the next.
class JobClientOverFakeTest : public ::testing::TestWithParam<bool> {
 protected:
  // Assembles the chain by hand, from options through transport and stub to the connection,
  // instead of calling MakeTarnwellJobConnection. That gives the test control of the access token,
  // so a wrong one can be passed in.
  TarnwellJobClient Client(std::string const& token = kTestToken) {
    // Backoff delays of a few milliseconds keep the retrying tests quick, while the 30-second
    // limit leaves ample time for the two failures a test arms.
    auto options =
        TarnwellJobDefaultOptions(
            Options{}
                .set<EndpointOption>(GetParam() ? fake_.server().tls_url()
                                                : fake_.server().plain_url())
                .set<CARootsFilePathOption>(
                    fake_.server().pki().ca().certificate_path)
                .set<TarnwellJobRetryPolicyOption>(
                    std::make_shared<TarnwellJobLimitedTimeRetryPolicy>(
                        std::chrono::seconds(30)))
                .set<TarnwellJobBackoffPolicyOption>(
                    std::make_shared<internal::ExponentialBackoffPolicy>(
                        ms(1), ms(2), ms(5), 2.0, 2.0)));
    auto factory =
        std::make_shared<rest_internal::PooledCurlHandleFactory>(4, options);
    // The token expires an hour from now, well after the test ends, so expiry plays no part in
    // whether a call is accepted.
    auto transport = std::make_unique<rest_internal::CurlRestClient>(
        options.get<EndpointOption>(), std::move(factory), options,
        std::make_shared<oauth2_internal::AccessTokenCredentials>(AccessToken{
            token, std::chrono::system_clock::now() + std::chrono::hours(1)}));
    auto stub = CreateTarnwellJobRestStub(options, std::move(transport));
    return TarnwellJobClient(
        std::make_shared<TarnwellJobRestConnectionImpl>(stub, options));
  }

  // The request id stays empty unless a test supplies one. That choice matters: it decides whether
  // a failed post may be repeated.
  static PostQueryRequest Query(std::string sql, std::string request_id = "") {
    PostQueryRequest request;
    request.project_id = "demo-project";
    request.query_request.query = std::move(sql);
    request.query_request.request_id = std::move(request_id);
    request.json_keys_to_omit = {"preserveNulls", "maxResults", "timeoutMs"};
    return request;
  }

  // Copies the whole job reference, location included, from an earlier answer. An empty token asks
  // for the results from their start, which is how the polling and cancellation tests use it.
  static GetQueryResultsRequest NextPage(JobReference const& job,
                                         std::string token) {
    GetQueryResultsRequest request;
    request.project_id = job.project_id;
    request.job_id = job.job_id;
    request.location = job.location;
    request.page_token = std::move(token);
    return request;
  }

  // Clears both variables so that settings in the surrounding environment cannot steer the client
  // away from the fake's address.
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_AUTHORITY", std::nullopt}}};
  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

std::string const kSixRows =
    "SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
    "UNION ALL SELECT 5 UNION ALL SELECT 6";

// Six rows at two a page make the pages 1-2, 3-4 and 5-6. The first arrives with the answer to the
// query itself, so the count starts at 1 and the loop makes two QueryResults calls before a page
// comes without a token.
TEST_P(JobClientOverFakeTest, ThreePagesOfResults) {
  fake_.SetPageSize(2);
  auto client = Client();
  auto first = client.Query(Query(kSixRows));
  ASSERT_TRUE(first.ok()) << first.status();
  ASSERT_TRUE(first->job_complete);
  std::vector<std::string> values;
  for (auto const& r : first->rows) values.push_back(r.columns.at(0).value);
  auto token = first->page_token;
  int pages = 1;
  while (!token.empty()) {
    auto page = client.QueryResults(NextPage(first->job_reference, token));
    ASSERT_TRUE(page.ok()) << page.status();
    for (auto const& r : page->rows) values.push_back(r.columns.at(0).value);
    token = page->page_token;
    ++pages;
  }
  EXPECT_EQ(pages, 3);
  EXPECT_THAT(values, ElementsAre("1", "2", "3", "4", "5", "6"));
  // The total covers the whole result, although this first answer carried only two of the rows.
  EXPECT_EQ(first->total_rows, 6U);
}

// With three incomplete polls set, the post returns an unfinished job, polls one to three still
// find it unfinished, and the fourth brings the row. Hence four polls, not three.
TEST_P(JobClientOverFakeTest, PollsUntilTheJobCompletes) {
  fake_.SetIncompletePolls(3);
  auto client = Client();
  auto posted = client.Query(Query("SELECT 7 AS n"));
  ASSERT_TRUE(posted.ok()) << posted.status();
  EXPECT_FALSE(posted->job_complete);
  int polls = 0;
  StatusOr<GetQueryResults> page;
  do {
    page = client.QueryResults(NextPage(posted->job_reference, ""));
    ASSERT_TRUE(page.ok()) << page.status();
    // The cap of ten ends the loop if the job never completes, so a regression shows up as a
    // failed expectation instead of a hang.
    ++polls;
  } while (!page->job_complete && polls < 10);
  EXPECT_EQ(polls, 4);
  ASSERT_EQ(page->rows.size(), 1U);
  EXPECT_EQ(page->rows[0].columns[0].value, "7");
}

// Five incomplete polls keep the job unfinished, so the cancellation arrives while it is still
// running.
TEST_P(JobClientOverFakeTest, CancelStopsARunningJob) {
  fake_.SetIncompletePolls(5);
  auto client = Client();
  auto posted = client.Query(Query("SELECT 1"));
  ASSERT_TRUE(posted.ok()) << posted.status();
  auto const& ref = posted->job_reference;
  auto cancelled =
      client.CancelJob(CancelJobRequest{ref.project_id, ref.job_id, ref.location});
  ASSERT_TRUE(cancelled.ok()) << cancelled.status();
  EXPECT_EQ(cancelled->job_reference.job_id, ref.job_id);
  // Cancelling ends the job without removing it: asking for its results is now an error, while
  // GetJob below still finds it, in the state DONE.
  auto after = client.QueryResults(NextPage(ref, ""));
  EXPECT_EQ(after.status().code(), StatusCode::kInvalidArgument);
  auto job = client.GetJob(GetJobRequest{ref.project_id, ref.job_id, ref.location});
  ASSERT_TRUE(job.ok()) << job.status();
  EXPECT_EQ(job->status.state, "DONE");
}

TEST_P(JobClientOverFakeTest, TransientFailuresThenSuccess) {
  struct Case {
    int status;
  } const cases[] = {{503}, {429}};
  // Each status gets its own request id, rid-503 and rid-429, so the second case cannot be
  // answered as a repeat of the first.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.status);
    // Drops what the previous case configured, so each case starts with only the failures it arms
    // itself.
    fake_.ResetKnobs();
    // Two armed failures mean that attempts one and two fail and the third succeeds, so an OK
    // result proves that the post was repeated.
    fake_.FailNext(fake_service::kJobsQuery, 2, c.status);
    auto client = Client();
    // With a request id the post may be sent again.
    auto r = client.Query(Query("SELECT 1", "rid-" + std::to_string(c.status)));
    ASSERT_TRUE(r.ok()) << r.status();
    // Without one it is sent once.
    fake_.FailNext(fake_service::kJobsQuery, 1, c.status);
    // A single armed failure would be hidden by one retry, so seeing the error here shows that no
    // second attempt was made. Both 503 and 429 surface as kUnavailable.
    auto once = client.Query(Query("SELECT 1"));
    EXPECT_EQ(once.status().code(), StatusCode::kUnavailable);
    EXPECT_THAT(once.status().message(),
                StartsWith("Error in non-idempotent operation: "));
  }
}

// A 403 stays kPermissionDenied even when its text speaks of rate limits. The message is matched
// as a substring, which leaves room for added context around the service's own words.
TEST_P(JobClientOverFakeTest, RateLimitKeepsCodeAndMessage) {
  fake_.FailNext(fake_service::kJobsQuery, 1, 403);
  auto r = Client().Query(Query("SELECT 1"));
  EXPECT_EQ(r.status().code(), StatusCode::kPermissionDenied);
  EXPECT_THAT(r.status().message(), HasSubstr("Exceeded rate limits"));
}

// The request id matters here: it makes the post repeatable, so the single call shows that the
// authentication error itself stops the retry loop, not the lack of an id.
TEST_P(JobClientOverFakeTest, WrongTokenIsOneUnauthenticatedAttempt) {
  auto before = fake_.Calls().size();
  auto r = Client("not-a-token").Query(Query("SELECT 1", "rid"));
  EXPECT_EQ(r.status().code(), StatusCode::kUnauthenticated);
  EXPECT_EQ(fake_.Calls().size() - before, 1U);
}

// Two inserts with the same id must both report success while the statement runs once, which is
// what makes repeating a post harmless to the data.
TEST_P(JobClientOverFakeTest, OneRequestIdChangesRowsOnce) {
  auto client = Client();
  auto create = client.Query(Query(
      "CREATE TABLE `demo-project.shop.counter` (n INTEGER)"));
  ASSERT_TRUE(create.ok()) << create.status();
  // Taken after the CREATE so that only the inserts count. The difference is checked before the
  // COUNT query below, which is a statement of its own.
  auto runs = fake_.StatementRuns();
  for (int i = 0; i != 2; ++i) {
    auto insert = client.Query(Query(
        "INSERT INTO `demo-project.shop.counter` VALUES (1)", "once-only"));
    ASSERT_TRUE(insert.ok()) << insert.status();
  }
  EXPECT_EQ(fake_.StatementRuns() - runs, 1);
  // Confirms the result from the table's side: a second run of the insert would give 2 here.
  auto count = client.Query(Query("SELECT COUNT(*) FROM `demo-project.shop.counter`"));
  ASSERT_TRUE(count.ok()) << count.status();
  ASSERT_EQ(count->rows.size(), 1U);
  EXPECT_EQ(count->rows[0].columns[0].value, "1");
}

TEST_P(JobClientOverFakeTest, EveryTypeInItsCellForm) {
  auto r = Client().Query(
      Query("SELECT * FROM `demo-project.types.all_types` ORDER BY id"));
  ASSERT_TRUE(r.ok()) << r.status();
  ASSERT_GE(r->rows.size(), 3U);
  // Maps each column name to its position in the schema, so the cases do not depend on the order
  // of the table's columns.
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < r->schema.fields.size(); ++i) {
    column[r->schema.fields[i].name] = i;
  }
  // Shows a null as the marker text <null>, so it cannot be mistaken for an empty string. The at()
  // calls throw on an unknown column or a missing row, which fails the test.
  auto cell = [&](std::size_t row, std::string const& name) {
    auto const& c = r->rows.at(row).columns.at(column.at(name));
    return c.is_null ? std::string("<null>") : c.value;
  };
  // Cell values are text whatever the column type. That keeps the leading zeros of 007, the
  // largest int64, which a double could not hold exactly, and NaN, which JSON numbers cannot
  // express. Arrays and structs stay as JSON text, with "v" around each value and "f" around a
  // struct's fields. In row 1 the string is null but the array is the empty list [].
  struct Case {
    std::size_t row;
    std::string name;
    std::string form;
  } const cases[] = {
      {0, "id", "1"},
      {0, "t_string", "h\xc3\xa9llo \xe6\x95\xb0\xe6\x8d\xae \xf0\x9f\x98\x80 e\xcc\x81"},
      {0, "t_bytes", "AP8Q"},
      {0, "t_int64", "-9223372036854775808"},
      {0, "t_float64", "0.1"},
      {0, "t_numeric", "12345678.91"},
      {0, "t_bool", "true"},
      {0, "t_date", "2024-02-29"},
      {0, "t_time", "23:59:59.123456"},
      {0, "t_datetime", "2024-02-29T23:59:59.5"},
      {0, "t_timestamp", "1.6094592E9"},
      {0, "t_geography", "POINT(1 2)"},
      {0, "t_ints", R"([{"v":"1"},{"v":"2"},{"v":"3"}])"},
      {0, "t_struct", R"({"f":[{"v":"n"},{"v":[{"v":"x"},{"v":"y"}]}]})"},
      {1, "t_string", "<null>"},
      {1, "t_ints", "[]"},
      {2, "t_string", "007"},
      {2, "t_bool", "false"},
      {2, "t_float64", "NaN"},
      {2, "t_int64", "9223372036854775807"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name + " row " + std::to_string(c.row));
    EXPECT_EQ(cell(c.row, c.name), c.form);
  }
  // The cell itself holds only the text true or false, so the type has to be taken from the
  // schema.
  EXPECT_EQ(r->schema.fields[column.at("t_bool")].type, "BOOLEAN");
}

// With one entry a page, both jobs can appear only if the stream fetches the second page by
// itself. The count is exact because the fixture's fake has seen no other queries.
TEST_P(JobClientOverFakeTest, ChildJobsOfAListing) {
  auto client = Client();
  ASSERT_TRUE(client.Query(Query("SELECT 1")).ok());
  ASSERT_TRUE(client.Query(Query("SELECT 2")).ok());
  ListJobsRequest request;
  request.project_id = "demo-project";
  request.max_results = 1;
  request.projection = Projection::Full();
  std::vector<std::string> ids;
  for (auto& e : client.ListJobs(request)) {
    // Each element carries its own status, so an error while fetching a later page would show up
    // here, in the middle of the loop.
    ASSERT_TRUE(e.ok()) << e.status();
    ids.push_back(e->job_reference.job_id);
  }
  EXPECT_EQ(ids.size(), 2U);
}

// Runs every test of the fixture twice; the name generator ends each test name in Plain or Tls, so
// a failure tells which transport it came from.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, JobClientOverFakeTest,
                         ::testing::Values(false, true),
                         [](auto const& info) {
                           return info.param ? "Tls" : "Plain";
                         });

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
