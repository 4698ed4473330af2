// The dataset, project and table clients over the real HTTP transport,
// against the in-process test server on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_client.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/project_client.h"
#include "cloud/tarnwell/v2/minimal/internal/project_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/table_client.h"
#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"
#include "testing/client/scoped_client_environment.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::HttpTestResponse;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::testing::ElementsAre;

// Sends dataset, project and table calls from the client classes through the stub chains and the
// real HTTP transport to a local server. The fixture registers canned JSON replies, and its
// helpers build the client options and the transport. The test runs the three families in turn,
// checks the parsed results, and then inspects the requests the server recorded. Those checks go
// by position, so the order of the client calls matters.
class RestFamiliesOverHttpTest : public ::testing::Test {
 protected:
  RestFamiliesOverHttpTest() {
    server_.Route("GET", "/tarnwell/v2/projects/p/datasets/d",
                  [](HttpTestRequest const&) {
                    return HttpTestResponse::Json(
                        200, R"({"kind": "k", "etag": "e", "id": "p:d",
                                 "datasetReference": {"projectId": "p",
                                                      "datasetId": "d"}})");
                  });
    // Serves two pages. A request without a page token gets item "a" and the token "t 1/x"; a
    // request with one gets item "b" and an empty token, which ends the listing. The space and the
    // slash in the token make the client escape it in the next query.
    server_.Route("GET", "/tarnwell/v2/projects/p/datasets",
                  [](HttpTestRequest const& r) {
                    if (r.query.find("pageToken") == std::string::npos) {
                      return HttpTestResponse::Json(200, DatasetPage("a", "t 1/x"));
                    }
                    return HttpTestResponse::Json(200, DatasetPage("b", ""));
                  });
    // The reply has no next page token, so listing projects takes a single request.
    server_.Route("GET", "/tarnwell/v2/projects", [](HttpTestRequest const&) {
      return HttpTestResponse::Json(
          200, R"({"kind": "k", "etag": "e", "totalItems": 1, "projects":
                   [{"kind": "k", "id": "p", "projectReference":
                     {"projectId": "p"}}]})");
    });
    server_.Route("GET", "/tarnwell/v2/projects/p/datasets/d/tables/t",
                  [](HttpTestRequest const&) {
                    return HttpTestResponse::Json(
                        200, R"({"kind": "k", "etag": "e", "id": "p:d.t",
                                 "tableReference": {"tableId": "t"}})");
                  });
  }

  // Both values are pasted into the JSON without escaping, so they must not contain quotes or
  // backslashes.
  static std::string DatasetPage(std::string const& id,
                                 std::string const& token) {
    return R"({"kind": "k", "etag": "e", "nextPageToken": ")" + token +
           R"(", "datasets": [{"kind": "k", "id": ")" + id +
           R"(", "datasetReference": {}}]})";
  }

  // The server's endpoint and a user project; no credentials.
  Options ClientOptions() const {
    return Options{}
        .set<EndpointOption>(server_.plain_url())
        .set<UserProjectOption>("billing");
  }

  // Expects options already completed by the family's defaults, because the endpoint is read from
  // them.
  std::unique_ptr<rest_internal::RestClient> Transport(Options const& o) const {
    return rest_internal::MakePooledRestClient(o.get<EndpointOption>(), o);
  }

  // An endpoint variable overrides the endpoint given in the options, so one set in the
  // environment would send the calls away from the test server.
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_DATASET_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_PROJECT_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_ENDPOINT", std::nullopt}}};
  HttpTestServer server_;
};

TEST_F(RestFamiliesOverHttpTest, EveryFamilyReadsThroughTheTransport) {
  // The defaults come first, and the stub, its transport and the connection then all use the same
  // completed options. The other two families below follow the same order.
  auto dataset_options = DatasetDefaultOptions(ClientOptions());
  DatasetClient datasets(std::make_shared<DatasetRestConnectionImpl>(
      CreateDatasetRestStub(dataset_options, Transport(dataset_options)),
      dataset_options));
  auto dataset = datasets.GetDataset({"p", "d"});
  ASSERT_TRUE(dataset.ok()) << dataset.status();
  EXPECT_EQ(dataset->dataset_reference.dataset_id, "d");

  ListDatasetsRequest list;
  list.project_id = "p";
  list.max_results = 5;
  std::vector<std::string> ids;
  // Reading past "a" makes the stream fetch the second page. A failed fetch arrives as an element
  // holding a status, so each one is checked before its id is used.
  for (auto& e : datasets.ListDatasets(list)) {
    ASSERT_TRUE(e.ok()) << e.status();
    ids.push_back(e->id);
  }
  EXPECT_THAT(ids, ElementsAre("a", "b"));

  auto project_options = ProjectDefaultOptions(ClientOptions());
  ProjectClient projects(std::make_shared<ProjectRestConnectionImpl>(
      CreateProjectRestStub(project_options, Transport(project_options)),
      project_options));
  std::vector<std::string> project_ids;
  for (auto& e : projects.ListProjects({})) {
    ASSERT_TRUE(e.ok()) << e.status();
    project_ids.push_back(e->id);
  }
  EXPECT_THAT(project_ids, ElementsAre("p"));

  auto table_options = TableDefaultOptions(ClientOptions());
  TableClient tables(std::make_shared<TableRestConnectionImpl>(
      CreateTableRestStub(table_options, Transport(table_options)),
      table_options));
  GetTableRequest get;
  get.project_id = "p";
  get.dataset_id = "d";
  get.table_id = "t";
  // Two fields show how a list is sent: joined with a comma, which is escaped as %2C in one query
  // parameter.
  get.selected_fields = {"a", "b"};
  get.view = TableMetadataView::Full();
  auto table = tables.GetTable(get);
  ASSERT_TRUE(table.ok()) << table.status();
  EXPECT_EQ(table->table_reference.table_id, "t");

  auto requests = server_.Requests();
  // One dataset read, two dataset pages, one project page and one table read make five. A retried
  // call would raise the count. The assertion stops the test here on a mismatch, before the
  // indexes up to 4 are used.
  ASSERT_EQ(requests.size(), 5U);
  EXPECT_EQ(requests[1].query, "maxResults=5");
  // The second page repeats the page size and adds the token from the first reply: "t 1/x" becomes
  // t%201%2Fx, with the space as %20 and the slash as %2F.
  EXPECT_EQ(requests[2].query, "maxResults=5&pageToken=t%201%2Fx");
  EXPECT_EQ(requests[4].query, "selectedFields=a%2Cb&view=FULL");
  // These headers must be the same for every family and page, so all five requests are checked,
  // with the target in the trace to tell which one failed.
  for (auto const& r : requests) {
    SCOPED_TRACE(r.target);
    EXPECT_TRUE(r.HasHeader("x-korv-api-client"));
    EXPECT_EQ(r.Header("x-korv-user-project"), "billing");
    // The client options set no credentials, so no request may carry this header.
    EXPECT_FALSE(r.HasHeader("authorization"));
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
