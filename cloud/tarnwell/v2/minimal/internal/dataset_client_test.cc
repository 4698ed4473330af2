/*
 * Drives the client through the REST connection and stub down to a fake transport, then checks
 * which user project the recorded requests carried. A test queues its answers on fake_ first,
 * builds a client with MakeClient, makes its calls and reads the headers back with UserProjects.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_client_environment.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::testing::ElementsAre;

// Holds just the four keys a dataset answer must have; an empty datasetReference is enough.
std::string const kDataset =
    R"({"kind": "k", "etag": "e", "id": "p:d", "datasetReference": {}})";

// Builds a list page with one entry. The token is written even when empty, and an empty one ends
// the listing.
std::string Page(std::string const& id, std::string const& token) {
  return R"({"kind": "k", "etag": "e", "nextPageToken": ")" + token +
         R"(", "datasets": [{"kind": "k", "id": ")" + id +
         R"(", "datasetReference": {}}]})";
}

class DatasetClientTest : public ::testing::Test {
 protected:
  DatasetClient MakeClient(Options client_options) {
    auto options = DatasetDefaultOptions(
        Options{}.set<EndpointOption>("http://127.0.0.1:1"));
    auto connection = std::make_shared<DatasetRestConnectionImpl>(
        CreateDatasetRestStub(options, fake_->Handle()), options);
    return DatasetClient(connection, std::move(client_options));
  }

  // Yields one item per recorded request: the first value of the header, or "-" when the request
  // has no such header.
  std::vector<std::string> UserProjects() {
    std::vector<std::string> out;
    for (auto const& r : fake_->requests()) {
      auto i = r.headers.find("x-korv-user-project");
      out.push_back(i == r.headers.end() ? "-" : i->second.front());
    }
    return out;
  }

  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_ENDPOINT", std::nullopt}}};
  std::shared_ptr<FakeRestClient> fake_ = std::make_shared<FakeRestClient>();
};

TEST_F(DatasetClientTest, CallOptionWinsForOneCallOnly) {
  for (int i = 0; i != 3; ++i) fake_->Answer(200, kDataset);
  auto client = MakeClient(Options{}.set<UserProjectOption>("client"));
  ASSERT_TRUE(client.GetDataset({"p", "d"}).ok());
  ASSERT_TRUE(
      client.GetDataset({"p", "d"}, Options{}.set<UserProjectOption>("call"))
          .ok());
  ASSERT_TRUE(client.GetDataset({"p", "d"}).ok());
  // The third request is back to "client", so the second call's option did not stick to the
  // client.
  EXPECT_THAT(UserProjects(), ElementsAre("client", "call", "client"));
}

TEST_F(DatasetClientTest, LaterPagesUseTheListCallsOptions) {
  // Token "t1" on page a makes the stream ask for page b, whose empty token stops it: two answers,
  // two requests.
  fake_->Answer(200, Page("a", "t1")).Answer(200, Page("b", ""));
  auto client = MakeClient(Options{}.set<UserProjectOption>("client"));
  ListDatasetsRequest request;
  request.project_id = "p";
  auto stream =
      client.ListDatasets(request, Options{}.set<UserProjectOption>("call"));
  // Walked after the call returned, under other options.
  internal::OptionsSpan other(Options{}.set<UserProjectOption>("other"));
  std::vector<std::string> ids;
  // An error element adds its message to ids, so a failure shows up in the comparison below.
  for (auto& e : stream) ids.push_back(e ? e->id : e.status().message());
  EXPECT_THAT(ids, ElementsAre("a", "b"));
  EXPECT_THAT(UserProjects(), ElementsAre("call", "call"));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
