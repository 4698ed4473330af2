// The job client over real libcurl against the fake service, plain and TLS:
// queries and their pages, polling, cancellation, retries and the errors
// kept intact, tokens, request ids, the cell forms of every column type,
// dry runs and job listings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "cloud/internal/backoff_policy.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "testing/client/scoped_client_environment.h"
#include "testing/fake_service/rest/fake_clients.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::korvel::cloud::tarnwell_v2_minimal_internal::CancelJobRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::GetJobRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::GetQueryResultsRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::InsertJobRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::ListJobsRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::PostQueryRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::PostQueryResults;
using ::korvel::cloud::tarnwell_v2_minimal_internal::Projection;
using ::korvel::cloud::tarnwell_v2_minimal_internal::RowTable;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobBackoffPolicyOption;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobClient;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobDefaultOptions;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobRestConnectionImpl;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ms = std::chrono::milliseconds;

// Every test gets a fixture of its own, so calls, jobs and inserted rows never carry over from one
// test to the next. The bool parameter picks the transport: true is TLS, false is plain HTTP.
class JobClientOverFakeTest : public ::testing::TestWithParam<bool> {
 protected:
  // Builds the client by hand from stub and connection, so that the options and transport of the
  // fake reach both layers. A token other than the default lets a test be refused by the service.
  TarnwellJobClient Client(std::string const& token = kTestToken) const {
    // Delays of a few milliseconds keep the tests that retry quick; the attempts they count do not
    // depend on these values.
    auto options = TarnwellJobDefaultOptions(
        FakeEndpointOptions(fake_, GetParam())
            .set<TarnwellJobBackoffPolicyOption>(
                std::make_shared<internal::ExponentialBackoffPolicy>(
                    ms(1), ms(2), ms(5), 2.0, 2.0)));
    return TarnwellJobClient(std::make_shared<TarnwellJobRestConnectionImpl>(
        tarnwell_v2_minimal_internal::CreateTarnwellJobRestStub(
            options, FakeTransport(options, token)),
        options));
  }

  // A statement as the driver posts it: defaults left out of the body.
  static PostQueryRequest Statement(std::string sql, std::string request_id = {}) {
    PostQueryRequest r;
    r.project_id = "demo-project";
    r.query_request.query = std::move(sql);
    // An empty id marks the post as not safe to repeat: the client then gives up after the first
    // transient failure, as the retry cases below show.
    r.query_request.request_id = std::move(request_id);
    r.json_keys_to_omit = {"preserveNulls", "defaultDataset", "maximumBytesBilled",
                           "maxResults", "timeoutMs"};
    return r;
  }

  // Addresses the results of a posted job through the reference the service returned, location
  // included. An empty token asks from the first row, which is also how a test polls a job that is
  // not complete yet.
  static GetQueryResultsRequest NextPage(PostQueryResults const& post,
                                         std::string token) {
    GetQueryResultsRequest r;
    r.project_id = post.job_reference.project_id;
    r.job_id = post.job_reference.job_id;
    r.location = post.job_reference.location;
    r.page_token = std::move(token);
    return r;
  }

  // Copies the first column of each row into strings of its own, so cells of several pages can be
  // gathered after their page is gone. Nulls are not told apart from empty text here.
  static std::vector<std::string> FirstCells(RowTable const& rows) {
    std::vector<std::string> cells;
    for (std::size_t r = 0; r != rows.size(); ++r) {
      cells.emplace_back(rows.cell(r, 0).bytes);
    }
    return cells;
  }

  // Counts the requests the fake recorded for one endpoint since it started, retries included.
  // Tests that have sent something earlier compare it with a count taken before.
  std::size_t CallsTo(std::string const& endpoint) const {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto const& c : fake_.Calls()) n += c.endpoint == endpoint;
    return n;
  }

  // Neither variable gets a value, so an endpoint or authority set in the developer's shell does
  // not replace the address of the fake. Declared before the fake, this is set up first and
  // restored last.
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_AUTHORITY", std::nullopt}}};
  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

// Runs each test once per transport. The name function makes the suffix Http or Https where gtest
// would otherwise print the index 0 or 1.
INSTANTIATE_TEST_SUITE_P(Transports, JobClientOverFakeTest, ::testing::Bool(),
                         [](auto const& info) {
                           return info.param ? std::string("Https")
                                             : std::string("Http");
                         });

TEST_P(JobClientOverFakeTest, QueryAndThreePages) {
  // With one row a page, the three orders need three pages: the first comes in the reply to the
  // post, the other two from results calls.
  fake_.SetPageSize(1);
  auto client = Client();
  auto post = client.Query(Statement("SELECT order_id, amount FROM `shop.orders` ORDER BY 1"));
  ASSERT_TRUE(post.ok()) << post.status();
  EXPECT_TRUE(post->job_complete);
  EXPECT_EQ(post->statement_type, "SELECT");
  EXPECT_EQ(post->total_rows, 3U);
  ASSERT_EQ(post->schema.fields.size(), 2U);
  EXPECT_EQ(post->schema.fields[1].type, "NUMERIC");
  auto cells = FirstCells(post->rows);
  auto token = post->page_token;
  // Starts at one because the reply to the post already held a page.
  int pages = 1;
  while (!token.empty()) {
    auto page = client.QueryResults(NextPage(*post, token));
    ASSERT_TRUE(page.ok()) << page.status();
    auto more = FirstCells(page->rows);
    cells.insert(cells.end(), more.begin(), more.end());
    token = page->page_token;
    // Ends the test if the service keeps handing out tokens, instead of looping forever.
    ASSERT_LT(++pages, 10);
  }
  EXPECT_EQ(pages, 3);
  // The exact list in order shows that no row is lost or repeated where one page meets the next.
  EXPECT_THAT(cells, ElementsAre("100", "101", "102"));
}

TEST_P(JobClientOverFakeTest, PollsUntilComplete) {
  // The post itself does not use up one of the three: it answers incomplete, polls one to three do
  // too, and the fourth poll brings the rows, hence the four expected below.
  fake_.SetIncompletePolls(3);
  auto client = Client();
  auto post = client.Query(Statement("SELECT name FROM `shop.customers` ORDER BY 1"));
  ASSERT_TRUE(post.ok()) << post.status();
  EXPECT_FALSE(post->job_complete);
  int polls = 0;
  for (;;) {
    // No page token exists before the job completes, so each poll asks for the first page again.
    auto page = client.QueryResults(NextPage(*post, ""));
    ASSERT_TRUE(page.ok()) << page.status();
    ++polls;
    if (page->job_complete) {
      EXPECT_THAT(FirstCells(page->rows),
                  ElementsAre("Ada Lovelace", "Grace Hopper", "李小龙"));
      break;
    }
    ASSERT_LT(polls, 10);
  }
  EXPECT_EQ(polls, 4);
}

TEST_P(JobClientOverFakeTest, CancelStopsARunningJob) {
  // Enough pending polls to keep the job running until the cancel arrives; without them the query
  // could be complete already and there would be nothing to stop.
  fake_.SetIncompletePolls(5);
  auto client = Client();
  auto post = client.Query(Statement("SELECT 1"));
  ASSERT_TRUE(post.ok()) << post.status();
  auto const& ref = post->job_reference;
  CancelJobRequest cancel;
  cancel.project_id = ref.project_id;
  cancel.job_id = ref.job_id;
  cancel.location = ref.location;
  auto job = client.CancelJob(cancel);
  ASSERT_TRUE(job.ok()) << job.status();
  EXPECT_EQ(job->job_reference.job_id, ref.job_id);
  EXPECT_EQ(job->status.error_result.reason, "stopped");
  EXPECT_EQ(job->status.state, "DONE");
  // The cancelled job has no rows to give, so the results call reports the failure as its own
  // status, while reading the job itself still succeeds and shows it as done.
  auto after = client.QueryResults(NextPage(*post, ""));
  EXPECT_EQ(after.status().code(), StatusCode::kInvalidArgument) << after.status();
  auto got = client.GetJob(GetJobRequest{ref.project_id, ref.job_id, ref.location});
  ASSERT_TRUE(got.ok()) << got.status();
  EXPECT_EQ(got->status.state, "DONE");
}

// Transient failures are retried only where sending again is safe (a post
// with a request id, a results call); other failures, and rate limits,
// come back after one attempt with the service's code and message.
TEST_P(JobClientOverFakeTest, RetriesTransientFailuresOfIdempotentCalls) {
  // One row per situation. Where the call recovers, the attempts are the injected failures plus
  // the one that succeeds: two failures make three. Where it does not, a single failure is enough,
  // since the client must stop at the first.
  struct Case {
    std::string name;
    std::string endpoint;
    int status;
    int failures;
    std::string request_id;
    StatusCode expected;
    std::size_t attempts;
    ::testing::Matcher<std::string> message;
  } const cases[] = {
      {"query 503 with request id", kJobsQuery, 503, 2, "rid-1", StatusCode::kOk, 3, _},
      {"query 429 with request id", kJobsQuery, 429, 2, "rid-2", StatusCode::kOk, 3, _},
      {"query 503 without request id", kJobsQuery, 503, 1, "",
       StatusCode::kUnavailable, 1, StartsWith("Error in non-idempotent operation: ")},
      {"query 429 without request id", kJobsQuery, 429, 1, "",
       StatusCode::kUnavailable, 1, StartsWith("Error in non-idempotent operation: ")},
      {"results 503", kJobsGetQueryResults, 503, 2, "", StatusCode::kOk, 3, _},
      {"rate limits", kJobsQuery, 403, 1, "rid-3", StatusCode::kPermissionDenied, 1,
       HasSubstr("Exceeded rate limits: ")},
  };
  auto client = Client();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the injected failures of the case before, so that one which used fewer than planned
    // cannot disturb this one.
    fake_.ResetKnobs();
    // Taken anew for each case, because the fake's call record keeps growing through the loop.
    auto const before = CallsTo(c.endpoint);
    Status status;
    if (c.endpoint == kJobsQuery) {
      fake_.FailNext(c.endpoint, c.failures, c.status);
      auto r = client.Query(Statement("SELECT 1", c.request_id));
      status = r.status();
      if (r.ok()) {
        EXPECT_EQ(r->rows.size(), 1U);
      }
    } else {
      // A results call needs a job to read, so the post has to succeed first and the failures are
      // set up only after it.
      auto post = client.Query(Statement("SELECT 1"));
      ASSERT_TRUE(post.ok()) << post.status();
      fake_.FailNext(c.endpoint, c.failures, c.status);
      status = client.QueryResults(NextPage(*post, "")).status();
    }
    // Code, attempts and message are checked together: a right code alone would not show whether
    // the client tried again or rewrote the service's text.
    EXPECT_EQ(status.code(), c.expected) << status;
    EXPECT_EQ(CallsTo(c.endpoint) - before, c.attempts);
    EXPECT_THAT(status.message(), c.message);
  }
}

TEST_P(JobClientOverFakeTest, WrongTokenIsUnauthenticatedAfterOneAttempt) {
  auto const before = fake_.Calls().size();
  // The request id makes this post one that may be repeated, so the single recorded call proves
  // that a refused token is treated as permanent, not merely as unsafe to retry.
  auto r = Client("wrong").Query(Statement("SELECT 1", "rid"));
  EXPECT_EQ(r.status().code(), StatusCode::kUnauthenticated) << r.status();
  // Counts calls to all endpoints, so an extra request of another kind would show as well.
  EXPECT_EQ(fake_.Calls().size() - before, 1U);
  EXPECT_EQ(CallsTo(kJobsQuery), 1U);
}

TEST_P(JobClientOverFakeTest, OneRequestIdChangesRowsOnce) {
  auto client = Client();
  // The same request object is sent twice below, and with it the same request id, by which the
  // service recognises the repeat.
  auto insert = Statement("INSERT INTO `shop.orders` VALUES (200, 1, NUMERIC '2.00', NULL)",
                          "insert-once");
  auto const runs = fake_.StatementRuns();
  auto first = client.Query(insert);
  ASSERT_TRUE(first.ok()) << first.status();
  EXPECT_EQ(first->num_dml_affected_rows, 1);
  auto second = client.Query(insert);
  ASSERT_TRUE(second.ok()) << second.status();
  // The repeat is answered with the job of the first post instead of starting a new one.
  EXPECT_EQ(second->job_reference.job_id, first->job_reference.job_id);
  // Equal job ids would not prove that the insert ran once, so the executed statements are counted
  // too.
  EXPECT_EQ(fake_.StatementRuns() - runs, 1);
  auto count = client.Query(Statement("SELECT COUNT(*) FROM `shop.orders`"));
  ASSERT_TRUE(count.ok()) << count.status();
  // Three orders to begin with plus the one inserted; a second run would give 5.
  EXPECT_THAT(FirstCells(count->rows), ElementsAre("4"));
}

TEST_P(JobClientOverFakeTest, EveryTypeInItsCellForm) {
  auto r = Client().Query(
      Statement("SELECT * FROM `demo-project.types.all_types` ORDER BY id"));
  ASSERT_TRUE(r.ok()) << r.status();
  // The table below reads rows 0 to 2, so fewer rows must stop the test before any cell is
  // touched.
  ASSERT_GE(r->rows.size(), 3U);
  // Finds columns by name, which keeps the cases independent of the order in which SELECT *
  // returns them.
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < r->schema.fields.size(); ++i) {
    column[r->schema.fields[i].name] = i;
  }
  // Gives a null a visible marker so that it cannot pass for an empty string. An unknown column
  // name throws from the map's at.
  auto cell = [&](std::size_t row, std::string const& name) {
    auto const c = r->rows.cell(row, column.at(name));
    return c.is_null ? std::string("<null>") : std::string(c.bytes);
  };
  // Expected text of single cells. Both ends of the 64-bit range are compared as text, because a
  // double could not hold 9223372036854775807 exactly. Arrays wrap each element in a "v" object
  // and structs list their fields under "f"; the array in row 1 comes back as an empty list, not
  // as null.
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
  EXPECT_EQ(r->schema.fields[column.at("t_bool")].type, "BOOLEAN");
}

TEST_P(JobClientOverFakeTest, DryRunJobAndListing) {
  auto client = Client();
  InsertJobRequest insert;
  insert.project_id = "demo-project";
  // The statement is analysed but not run, so the checks below read its statistics and no rows.
  insert.job.configuration.dry_run = true;
  // The question mark is left undeclared on purpose: the service has to work out its type from the
  // comparison with name, which gives the STRING expected below.
  insert.job.configuration.query.query =
      "SELECT customer_id, email FROM `demo-project.shop.customers` WHERE name = ?";
  // Top-level and nested members that this test does not set are left out of the body.
  insert.json_keys_to_omit = {"statistics",        "status",
                              "timePartitioning",  "rangePartitioning",
                              "clustering",        "systemVariables",
                              "defaultDataset",    "destinationTable",
                              "maximumBytesBilled", "keyResultStatement",
                              "jobReference",      "destinationEncryptionConfiguration"};
  auto job = client.InsertJob(insert);
  ASSERT_TRUE(job.ok()) << job.status();
  auto const& stats = job->statistics.job_query_stats;
  EXPECT_EQ(stats.statement_type, "SELECT");
  ASSERT_EQ(stats.schema.fields.size(), 2U);
  EXPECT_EQ(stats.schema.fields[0].type, "INTEGER");
  EXPECT_EQ(stats.schema.fields[0].mode, "REQUIRED");
  ASSERT_EQ(stats.undeclared_query_parameters.size(), 1U);
  EXPECT_EQ(stats.undeclared_query_parameters[0].parameter_type.type, "STRING");
  ASSERT_EQ(stats.referenced_tables.size(), 1U);
  EXPECT_EQ(stats.referenced_tables[0].table_id, "customers");

  // The dry run is not listed; three queries over two pages are.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.Query(Statement("SELECT 1")).ok());
  ListJobsRequest list;
  list.project_id = "demo-project";
  // Three jobs at two a page make pages of 2 and 1, so the listing has to follow one page token.
  list.max_results = 2;
  std::size_t jobs = 0;
  for (auto& j : client.ListJobs(list)) {
    ASSERT_TRUE(j.ok()) << j.status();
    EXPECT_EQ(j->state, "DONE");
    ++jobs;
  }
  EXPECT_EQ(jobs, 3U);
  // Checked after the loop, since the listing has to be read to its end before all its pages have
  // been requested.
  EXPECT_EQ(CallsTo(kJobsList), 2U);
}

// A full listing one job a page finds every job; asked for the children of
// one of them it finds none, since every job here is a top-level one.
TEST_P(JobClientOverFakeTest, ChildJobsListing) {
  auto client = Client();
  auto one = client.Query(Statement("SELECT 1"));
  ASSERT_TRUE(one.ok()) << one.status();
  auto two = client.Query(Statement("SELECT 2"));
  ASSERT_TRUE(two.ok()) << two.status();
  ListJobsRequest request;
  request.project_id = "demo-project";
  // Two jobs at one a page force the listing across a page boundary.
  request.max_results = 1;
  request.projection = Projection::Full();
  std::vector<std::string> ids;
  for (auto& e : client.ListJobs(request)) {
    ASSERT_TRUE(e.ok()) << e.status();
    ids.push_back(e->job_reference.job_id);
  }
  // Unordered, because the order in which the service lists jobs is not what this test is about.
  EXPECT_THAT(ids, ::testing::UnorderedElementsAre(one->job_reference.job_id,
                                                   two->job_reference.job_id));

  // Reuses the request with only the parent added, so the filter alone explains the different
  // result.
  request.parent_job_id = one->job_reference.job_id;
  std::vector<std::string> children;
  for (auto& e : client.ListJobs(request)) {
    ASSERT_TRUE(e.ok()) << e.status();
    children.push_back(e->job_reference.job_id);
  }
  EXPECT_THAT(children, IsEmpty());
  // An empty answer does not show that the filter was sent, so the last recorded request is
  // inspected for the parameter.
  auto const calls = fake_.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().endpoint, kJobsList);
  EXPECT_THAT(calls.back().target,
              HasSubstr("parentJobId=" + one->job_reference.job_id));
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
