// The job client over real libcurl against the fake service, plain and TLS:
// queries and their pages, polling, cancellation, retries, tokens, request
// ids, dry runs and job listings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/backoff_policy.h"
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
namespace fake_service {
namespace {

using ::korvel::cloud::tarnwell_v2_minimal_internal::CancelJobRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::GetQueryResultsRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::InsertJobRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::ListJobsRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::PostQueryRequest;
using ::korvel::cloud::tarnwell_v2_minimal_internal::PostQueryResults;
using ::korvel::cloud::tarnwell_v2_minimal_internal::RowData;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobBackoffPolicyOption;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobClient;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobDefaultOptions;
using ::korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobRestConnectionImpl;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ms = std::chrono::milliseconds;

class JobClientOverFakeTest : public ::testing::TestWithParam<bool> {
 protected:
  TarnwellJobClient Client(std::string const& token = kTestToken) const {
    auto const endpoint =
        GetParam() ? fake_.server().tls_url() : fake_.server().plain_url();
    auto options = TarnwellJobDefaultOptions(
        Options{}
            .set<EndpointOption>(endpoint)
            .set<CARootsFilePathOption>(fake_.server().pki().ca().certificate_path)
            .set<TarnwellJobBackoffPolicyOption>(
                std::make_shared<internal::ExponentialBackoffPolicy>(
                    ms(1), ms(2), ms(5), 2.0, 2.0)));
    auto transport = std::make_unique<rest_internal::CurlRestClient>(
        endpoint, std::make_shared<rest_internal::PooledCurlHandleFactory>(2, options),
        options,
        std::make_shared<oauth2_internal::AccessTokenCredentials>(AccessToken{
            token, std::chrono::system_clock::now() + std::chrono::hours(1)}));
    return TarnwellJobClient(std::make_shared<TarnwellJobRestConnectionImpl>(
        tarnwell_v2_minimal_internal::CreateTarnwellJobRestStub(
            options, std::move(transport)),
        options));
  }

  // A statement as the driver posts it: defaults left out of the body.
  static PostQueryRequest Statement(std::string sql, std::string request_id = {}) {
    PostQueryRequest r;
    r.project_id = "demo-project";
    r.query_request.query = std::move(sql);
    r.query_request.request_id = std::move(request_id);
    r.json_keys_to_omit = {"preserveNulls", "defaultDataset", "maximumBytesBilled",
                           "maxResults", "timeoutMs"};
    return r;
  }

  static GetQueryResultsRequest NextPage(PostQueryResults const& post,
                                         std::string token) {
    GetQueryResultsRequest r;
    r.project_id = post.job_reference.project_id;
    r.job_id = post.job_reference.job_id;
    r.location = post.job_reference.location;
    r.page_token = std::move(token);
    return r;
  }

  static std::vector<std::string> FirstCells(std::vector<RowData> const& rows) {
    std::vector<std::string> cells;
    for (auto const& row : rows) cells.push_back(row.columns.at(0).value);
    return cells;
  }

  std::size_t CallsTo(std::string const& endpoint) const {
    std::size_t n = 0;
    for (auto const& c : fake_.Calls()) n += c.endpoint == endpoint;
    return n;
  }

  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_ENDPOINT", std::nullopt}}};
  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

INSTANTIATE_TEST_SUITE_P(Transports, JobClientOverFakeTest, ::testing::Bool(),
                         [](auto const& info) {
                           return info.param ? std::string("Https")
                                             : std::string("Http");
                         });

TEST_P(JobClientOverFakeTest, QueryAndThreePages) {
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
  int pages = 1;
  while (!token.empty()) {
    auto page = client.QueryResults(NextPage(*post, token));
    ASSERT_TRUE(page.ok()) << page.status();
    auto more = FirstCells(page->rows);
    cells.insert(cells.end(), more.begin(), more.end());
    token = page->page_token;
    ++pages;
  }
  EXPECT_EQ(pages, 3);
  EXPECT_THAT(cells, ElementsAre("100", "101", "102"));
}

TEST_P(JobClientOverFakeTest, PollsUntilComplete) {
  fake_.SetIncompletePolls(3);
  auto client = Client();
  auto post = client.Query(Statement("SELECT name FROM `shop.customers` ORDER BY 1"));
  ASSERT_TRUE(post.ok()) << post.status();
  EXPECT_FALSE(post->job_complete);
  int polls = 0;
  for (;;) {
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
  fake_.SetIncompletePolls(2);
  auto client = Client();
  auto post = client.Query(Statement("SELECT 1"));
  ASSERT_TRUE(post.ok()) << post.status();
  CancelJobRequest cancel;
  cancel.project_id = "demo-project";
  cancel.job_id = post->job_reference.job_id;
  cancel.location = post->job_reference.location;
  auto job = client.CancelJob(cancel);
  ASSERT_TRUE(job.ok()) << job.status();
  EXPECT_EQ(job->status.error_result.reason, "stopped");
  EXPECT_EQ(job->status.state, "DONE");
  auto after = client.QueryResults(NextPage(*post, ""));
  EXPECT_EQ(after.status().code(), StatusCode::kInvalidArgument) << after.status();
}

TEST_P(JobClientOverFakeTest, RetriesTransientFailuresOfIdempotentCalls) {
  struct Case {
    std::string name;
    std::string endpoint;
    int status;
    int failures;
    std::string request_id;
    StatusCode expected;
    std::size_t attempts;
  } const cases[] = {
      {"query 503 with request id", kJobsQuery, 503, 2, "rid-1", StatusCode::kOk, 3},
      {"query 429 with request id", kJobsQuery, 429, 1, "rid-2", StatusCode::kOk, 2},
      {"query 503 without request id", kJobsQuery, 503, 1, "",
       StatusCode::kUnavailable, 1},
      {"results 503", kJobsGetQueryResults, 503, 2, "", StatusCode::kOk, 3},
      {"rate limits", kJobsQuery, 403, 1, "rid-3", StatusCode::kPermissionDenied, 1},
  };
  auto client = Client();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.ResetKnobs();
    auto const before = CallsTo(c.endpoint);
    fake_.FailNext(c.endpoint, c.failures, c.status);
    Status status;
    if (c.endpoint == kJobsQuery) {
      auto r = client.Query(Statement("SELECT 1", c.request_id));
      status = r.status();
      if (r.ok()) {
        EXPECT_EQ(r->rows.size(), 1U);
      }
    } else {
      fake_.ResetKnobs();
      auto post = client.Query(Statement("SELECT 1"));
      ASSERT_TRUE(post.ok());
      fake_.FailNext(c.endpoint, c.failures, c.status);
      status = client.QueryResults(NextPage(*post, "")).status();
    }
    EXPECT_EQ(status.code(), c.expected) << status;
    EXPECT_EQ(CallsTo(c.endpoint) - before, c.attempts);
    if (c.status == 403) {
      EXPECT_THAT(status.message(), HasSubstr("Exceeded rate limits: "));
    }
  }
}

TEST_P(JobClientOverFakeTest, WrongTokenIsUnauthenticatedAfterOneAttempt) {
  auto r = Client("wrong").Query(Statement("SELECT 1", "rid"));
  EXPECT_EQ(r.status().code(), StatusCode::kUnauthenticated) << r.status();
  EXPECT_EQ(CallsTo(kJobsQuery), 1U);
}

TEST_P(JobClientOverFakeTest, OneRequestIdChangesRowsOnce) {
  auto client = Client();
  auto insert = Statement("INSERT INTO `shop.orders` VALUES (200, 1, '2.00', NULL)",
                          "insert-once");
  auto first = client.Query(insert);
  ASSERT_TRUE(first.ok()) << first.status();
  EXPECT_EQ(first->num_dml_affected_rows, 1);
  auto second = client.Query(insert);
  ASSERT_TRUE(second.ok()) << second.status();
  EXPECT_EQ(second->job_reference.job_id, first->job_reference.job_id);
  auto count = client.Query(Statement("SELECT COUNT(*) FROM `shop.orders`"));
  ASSERT_TRUE(count.ok());
  EXPECT_THAT(FirstCells(count->rows), ElementsAre("4"));
}

TEST_P(JobClientOverFakeTest, DryRunJobAndListing) {
  auto client = Client();
  InsertJobRequest insert;
  insert.project_id = "demo-project";
  insert.job.configuration.dry_run = true;
  insert.job.configuration.query.query =
      "SELECT customer_id, email FROM `demo-project.shop.customers` WHERE name = ?";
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

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.Query(Statement("SELECT 1")).ok());
  ListJobsRequest list;
  list.project_id = "demo-project";
  list.max_results = 2;
  std::size_t jobs = 0;
  for (auto& j : client.ListJobs(list)) {
    ASSERT_TRUE(j.ok()) << j.status();
    EXPECT_EQ(j->state, "DONE");
    ++jobs;
  }
  EXPECT_EQ(jobs, 3U);
  EXPECT_EQ(CallsTo(kJobsList), 2U);
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
