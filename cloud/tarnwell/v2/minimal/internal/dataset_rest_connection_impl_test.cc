#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_connection_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_client.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_test_harness.h"
#include "testing/client/fake_rest_client.h"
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

std::string const kDataset =
    R"({"kind": "k", "etag": "e", "id": "p:d", "datasetReference": {"projectId": "p", "datasetId": "d"}})";

std::string Entry(std::string const& id) {
  return R"({"kind": "k", "id": ")" + id +
         R"(", "datasetReference": {"projectId": "p", "datasetId": ")" + id +
         R"("}})";
}

std::string Page(std::vector<std::string> const& ids, std::string token) {
  std::string body = R"({"kind": "k", "etag": "e", "datasets": [)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    body += (i == 0 ? "" : ",") + Entry(ids[i]);
  }
  body += "]";
  if (!token.empty()) body += R"(, "nextPageToken": ")" + token + "\"";
  return body + "}";
}

ListDatasetsRequest ListFor(std::string project) {
  ListDatasetsRequest request;
  request.project_id = std::move(project);
  return request;
}

Options TestOptions(ms retry) {
  return testing_helpers::FastRetryOptions<
      DatasetRetryPolicyOption, DatasetLimitedTimeRetryPolicy,
      DatasetBackoffPolicyOption>(retry);
}

DatasetClient MakeClient(std::shared_ptr<FakeRestClient> const& fake,
                         Options options) {
  return testing_helpers::ClientOverFake<DatasetClient, DatasetRestConnectionImpl>(
      fake, std::move(options), DatasetDefaultOptions, CreateDatasetRestStub);
}

class DatasetRestConnectionImplTest : public ::testing::Test {
 protected:
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_AUTHORITY", std::nullopt}}};
};

TEST_F(DatasetRestConnectionImplTest, RetryOutcomes) {
  for (auto const& c : RestRetryCases(kDataset)) {
    for (bool list : {false, true}) {
      SCOPED_TRACE(c.name + (list ? " (ListDatasets)" : " (GetDataset)"));
      auto fake = std::make_shared<FakeRestClient>();
      for (auto const& a : c.answers) {
        auto answer = a;
        if (list && answer.body == kDataset) answer.body = Page({"a"}, "");
        fake->Answer(answer);
      }
      auto client = MakeClient(fake, TestOptions(c.retry_duration));
      Status status;
      if (list) {
        auto stream = client.ListDatasets(ListFor("p"));
        for (auto& e : stream) status = e.status();
      } else {
        status = client.GetDataset(GetDatasetRequest{"p", "d"}).status();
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
                                list ? "ListDatasets" : "GetDataset")));
    }
  }
}

TEST_F(DatasetRestConnectionImplTest, GetDatasetSendsOneRequest) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, kDataset);
  auto client = MakeClient(fake, TestOptions(ms(200)));
  auto dataset = client.GetDataset(GetDatasetRequest{"p", "d"});
  ASSERT_TRUE(dataset.ok()) << dataset.status();
  EXPECT_EQ(dataset->id, "p:d");
  auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].url,
            "http://127.0.0.1:1/tarnwell/v2/projects/p/datasets/d");
  EXPECT_EQ(requests[0].headers.count("x-korv-api-client"), 1U);
  EXPECT_EQ(requests[0].headers.count("authorization"), 0U);
  // The transport sends the context's headers as well: they must not be
  // there twice.
  EXPECT_TRUE(requests[0].context_headers.empty());
}

TEST_F(DatasetRestConnectionImplTest, ListingWalksEveryPageInOrder) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, Page({"a", "b"}, "t1"))
      .Answer(200, Page({}, "t2"))
      .Answer(200, Page({"c"}, "t3"))
      .Answer(200, Page({"d"}, ""));
  auto client = MakeClient(fake, TestOptions(ms(200)));
  ListDatasetsRequest request{"p", true, 10, "ignored", "f"};
  std::vector<std::string> ids;
  for (auto& e : client.ListDatasets(request)) {
    ASSERT_TRUE(e.ok()) << e.status();
    ids.push_back(e->id);
  }
  EXPECT_THAT(ids, ElementsAre("a", "b", "c", "d"));
  auto requests = fake->requests();
  ASSERT_EQ(requests.size(), 4U);
  using Params = std::vector<std::pair<std::string, std::string>>;
  Params const first = {{"all", "true"}, {"maxResults", "10"}, {"filter", "f"}};
  EXPECT_EQ(requests[0].query, first);
  for (auto const& [i, token] :
       std::vector<std::pair<int, std::string>>{{1, "t1"}, {2, "t2"}, {3, "t3"}}) {
    Params expected = {{"all", "true"},
                       {"maxResults", "10"},
                       {"pageToken", token},
                       {"filter", "f"}};
    EXPECT_EQ(requests[i].query, expected);
  }
}

TEST_F(DatasetRestConnectionImplTest, LaterPageFailureEndsTheStream) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200, Page({"a", "b"}, "t1")).Answer(403, "");
  auto client = MakeClient(fake, TestOptions(ms(200)));
  std::vector<std::string> seen;
  for (auto& e : client.ListDatasets(ListFor("p"))) {
    seen.push_back(e ? e->id : StatusCodeToString(e.status().code()));
  }
  EXPECT_THAT(seen, ElementsAre("a", "b", "PERMISSION_DENIED"));
  EXPECT_EQ(fake->requests().size(), 2U);
}

TEST_F(DatasetRestConnectionImplTest, BaseConnectionIsUnimplemented) {
  DatasetConnection base;
  auto get = base.GetDataset({});
  EXPECT_EQ(get.status().code(), StatusCode::kUnimplemented);
  EXPECT_EQ(get.status().message(), "not implemented");
  EXPECT_TRUE(get.status().error_info().empty());
  std::vector<Status> elements;
  for (auto& e : base.ListDatasets({})) elements.push_back(e.status());
  ASSERT_EQ(elements.size(), 1U);
  EXPECT_EQ(elements[0].code(), StatusCode::kUnimplemented);
  EXPECT_THAT(base.options().get<EndpointOption>(), IsEmpty());
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
