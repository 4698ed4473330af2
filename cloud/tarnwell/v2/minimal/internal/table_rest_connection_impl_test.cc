#include "cloud/tarnwell/v2/minimal/internal/table_rest_connection_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_client.h"
#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/table_options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_test_harness.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/mock_tarnwell_rest_stubs.h"
#include "testing/client/rest_retry_cases.h"
#include "testing/client/scoped_client_environment.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::korvel::cloud::testing_util::RestRetryCases;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::StartsWith;
using ms = std::chrono::milliseconds;

std::string const kTable =
    R"({"kind": "k", "etag": "e", "id": "p:d.t", "tableReference": {"projectId": "p", "datasetId": "d", "tableId": "t"}})";

std::string Entry(std::string const& id) {
  return R"({"kind": "k", "id": ")" + id +
         R"(", "tableReference": {"projectId": "p", "datasetId": "d", "tableId": ")" +
         id + R"("}})";
}

std::string Page(std::vector<std::string> const& ids, std::string token) {
  std::string body = R"({"kind": "k", "etag": "e", "tables": [)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    body += (i == 0 ? "" : ",") + Entry(ids[i]);
  }
  body += "]";
  if (!token.empty()) body += R"(, "nextPageToken": ")" + token + "\"";
  return body + "}";
}

ListTablesRequest ListFor(std::string project) {
  ListTablesRequest request;
  request.project_id = std::move(project);
  request.dataset_id = "d";
  return request;
}

GetTableRequest GetFor(std::string table) {
  GetTableRequest request;
  request.project_id = "p";
  request.dataset_id = "d";
  request.table_id = std::move(table);
  request.view = TableMetadataView::Full();
  return request;
}

Options TestOptions(ms retry) {
  return testing_helpers::FastRetryOptions<
      TableRetryPolicyOption, TableLimitedTimeRetryPolicy,
      TableBackoffPolicyOption>(retry);
}

TableClient MakeClient(std::shared_ptr<FakeRestClient> const& fake,
                       Options options) {
  return testing_helpers::ClientOverFake<TableClient, TableRestConnectionImpl>(
      fake, std::move(options), TableDefaultOptions, CreateTableRestStub);
}

class TableRestConnectionImplTest : public ::testing::Test {
 protected:
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_AUTHORITY", std::nullopt}}};
};

TEST_F(TableRestConnectionImplTest, RetryOutcomes) {
  for (auto const& c : RestRetryCases(kTable)) {
    for (bool list : {false, true}) {
      SCOPED_TRACE(c.name + (list ? " (ListTables)" : " (GetTable)"));
      auto fake = std::make_shared<FakeRestClient>();
      for (auto const& a : c.answers) {
        auto answer = a;
        if (list && answer.body == kTable) answer.body = Page({"a"}, "");
        fake->Answer(answer);
      }
      auto client = MakeClient(fake, TestOptions(c.retry_duration));
      Status status;
      if (list) {
        auto stream = client.ListTables(ListFor("p"));
        for (auto& e : stream) status = e.status();
      } else {
        status = client.GetTable(GetFor("t")).status();
      }
      auto const requests = fake->requests().size();
      EXPECT_GE(requests, c.min_requests);
      EXPECT_LE(requests, c.max_requests);
      EXPECT_EQ(status.code(), c.code) << status;
      if (c.code == StatusCode::kOk) continue;
      EXPECT_THAT(status.message(), StartsWith(c.message_prefix));
      auto const& metadata = status.error_info().metadata();
      EXPECT_THAT(metadata, Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
      EXPECT_THAT(metadata,
                  Contains(Pair("kvtool-cpp.retry.function",
                                list ? "ListTables" : "GetTable")));
    }
  }
}

TEST_F(TableRestConnectionImplTest, GetTableSendsOneRequest) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, kTable);
  auto client = MakeClient(fake, TestOptions(ms(200)));
  auto table = client.GetTable(GetFor("t"));
  ASSERT_TRUE(table.ok()) << table.status();
  EXPECT_EQ(table->id, "p:d.t");
  auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].url,
            "http://127.0.0.1:1/tarnwell/v2/projects/p/datasets/d/tables/t");
  EXPECT_THAT(requests[0].query, ElementsAre(Pair("view", "FULL")));
  EXPECT_EQ(requests[0].headers.count("x-korv-api-client"), 1U);
  EXPECT_EQ(requests[0].headers.count("authorization"), 0U);
}

TEST_F(TableRestConnectionImplTest, ListingWalksEveryPageInOrder) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, Page({"a", "b"}, "t1"))
      .Answer(200, Page({}, "t2"))
      .Answer(200, Page({"c"}, "t3"))
      .Answer(200, Page({"d"}, ""));
  auto client = MakeClient(fake, TestOptions(ms(200)));
  auto request = ListFor("p");
  request.max_results = 10;
  request.page_token = "ignored";
  std::vector<std::string> ids;
  for (auto& e : client.ListTables(request)) {
    ASSERT_TRUE(e.ok()) << e.status();
    ids.push_back(e->id);
  }
  EXPECT_THAT(ids, ElementsAre("a", "b", "c", "d"));
  auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 4U);
  EXPECT_EQ(requests[0].url,
            "http://127.0.0.1:1/tarnwell/v2/projects/p/datasets/d/tables");
  using Params = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(requests[0].query, (Params{{"maxResults", "10"}}));
  EXPECT_EQ(requests[3].query,
            (Params{{"maxResults", "10"}, {"pageToken", "t3"}}));
}

TEST_F(TableRestConnectionImplTest, LaterPageFailureEndsTheStream) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, Page({"a", "b"}, "t1")).Answer(403, "");
  auto client = MakeClient(fake, TestOptions(ms(200)));
  std::vector<std::string> seen;
  for (auto& e : client.ListTables(ListFor("p"))) {
    seen.push_back(e ? e->id : StatusCodeToString(e.status().code()));
  }
  EXPECT_THAT(seen, ElementsAre("a", "b", "PERMISSION_DENIED"));
  EXPECT_EQ(fake->requests().size(), 2U);
}

TEST_F(TableRestConnectionImplTest, BaseConnectionIsUnimplemented) {
  TableConnection base;
  auto get = base.GetTable({});
  EXPECT_EQ(get.status().code(), StatusCode::kUnimplemented);
  EXPECT_EQ(get.status().message(), "not implemented");
  EXPECT_TRUE(get.status().error_info().empty());
  std::vector<Status> elements;
  for (auto& e : base.ListTables({})) elements.push_back(e.status());
  ASSERT_EQ(elements.size(), 1U);
  EXPECT_EQ(elements[0].code(), StatusCode::kUnimplemented);
  EXPECT_THAT(base.options().get<EndpointOption>(), IsEmpty());
}

// Refuses retries of every GetTable call.
class NoRetryGetTable : public TableIdempotencyPolicy {
 public:
  std::unique_ptr<TableIdempotencyPolicy> clone() const override {
    return std::make_unique<NoRetryGetTable>();
  }
  Idempotency GetTable(GetTableRequest const&) override {
    return Idempotency::kNonIdempotent;
  }
};

TEST_F(TableRestConnectionImplTest, PoliciesComeFromTheCallsOptions) {
  struct Case {
    std::string name;
    Options call_options;
    int attempts;
    std::string message_prefix;
  };
  std::vector<Case> cases = {
      {"retried until success", Options{}, 3, ""},
      {"idempotency option",
       Options{}.set<TableIdempotencyPolicyOption>(
           std::make_shared<NoRetryGetTable>()),
       1, "Error in non-idempotent operation: busy"},
      {"null policy options fall back to the defaults",
       Options{}
           .set<TableIdempotencyPolicyOption>(nullptr)
           .set<TableRetryPolicyOption>(nullptr)
           .set<TableBackoffPolicyOption>(
               std::make_shared<internal::ExponentialBackoffPolicy>(
                   ms(1), ms(2), ms(5), 2.0, 2.0)),
       3, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto mock = std::make_shared<testing_util::MockTableRestStub>();
    int attempts = 0;
    EXPECT_CALL(*mock, GetTable)
        .WillRepeatedly([&](rest_internal::RestContext&,
                            GetTableRequest const&)
                            -> StatusOr<GetTableResponse> {
          if (++attempts < 3) return Status(StatusCode::kUnavailable, "busy");
          return GetTableResponse{};
        });
    auto options = TableDefaultOptions(TestOptions(ms(200)));
    TableClient client(std::make_shared<TableRestConnectionImpl>(mock, options));
    auto table = client.GetTable(GetFor("t"), c.call_options);
    EXPECT_EQ(attempts, c.attempts);
    if (c.message_prefix.empty()) {
      EXPECT_TRUE(table.ok()) << table.status();
    } else {
      EXPECT_THAT(table.status().message(), StartsWith(c.message_prefix));
    }
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
