/*
 * Checks the path, the query parameters and the debug text of the dataset requests without sending
 * anything. The builder tests install an OptionsSpan first, since that is where the builders find
 * the endpoint.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;
using Params = std::vector<std::pair<std::string, std::string>>;

TEST(DatasetRequestTest, GetDatasetPath) {
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h.example"));
  auto r = BuildRestRequest(GetDatasetRequest{"my/project", "d s"});
  ASSERT_TRUE(r.ok());
  // The bare host "h.example" gains the scheme and the "/tarnwell/v2" prefix, and the slash inside
  // "my/project" is escaped so that it can't split the segment.
  EXPECT_EQ(r->path(),
            "https://h.example/tarnwell/v2/projects/my%2Fproject/datasets/d%20s");
  EXPECT_THAT(r->parameters(), IsEmpty());
}

TEST(DatasetRequestTest, ListDatasetsParameters) {
  struct Case {
    std::string name;
    ListDatasetsRequest request;
    Params expected;
  };
  // The rows cover the unset rules: 0 and -1 both drop maxResults, and an empty token drops
  // pageToken while its neighbours keep their order.
  Case const cases[] = {
      {"defaults", {"p", false, 0, "", ""}, {}},
      {"all set",
       {"p", true, 50, "tok", "labels.a:b"},
       {{"all", "true"},
        {"maxResults", "50"},
        {"pageToken", "tok"},
        {"filter", "labels.a:b"}}},
      {"no token", {"p", true, 50, "", "f"},
       {{"all", "true"}, {"maxResults", "50"}, {"filter", "f"}}},
      {"negative max", {"p", false, -1, "", ""}, {}},
  };
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h.example"));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = BuildRestRequest(c.request);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->path(), "https://h.example/tarnwell/v2/projects/p/datasets");
    // Compares order as well as content, so reordering the builder's AddQueryParameter calls fails
    // here.
    EXPECT_THAT(r->parameters(), ElementsAreArray(c.expected));
  }
}

TEST(DatasetRequestTest, EmptyEndpointGivesRelativePath) {
  // No endpoint is set, so the base is empty: neither the scheme nor the version prefix is added.
  internal::OptionsSpan span(Options{});
  auto r = BuildRestRequest(ListDatasetsRequest{"p", false, 0, "", ""});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->path(), "/projects/p/datasets");
}

TEST(DatasetRequestTest, DebugString) {
  // Strings are quoted, while numbers and booleans are bare.
  EXPECT_EQ(ListDatasetsRequest({"p", true, 3, "t", "f"}).DebugString("r"),
            R"(r { project_id: "p" all_datasets: true max_results: 3 )"
            R"(page_token: "t" filter: "f" })");
  EXPECT_EQ(GetDatasetRequest({"p", "d"}).DebugString("r"),
            R"(r { project_id: "p" dataset_id: "d" })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
