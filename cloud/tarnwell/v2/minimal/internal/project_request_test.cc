/*
 * Checks the path and query parameters built from a listing request, and its debug text.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::ElementsAreArray;
using Params = std::vector<std::pair<std::string, std::string>>;

TEST(ProjectRequestTest, ListProjects) {
  struct Case {
    ListProjectsRequest request;
    Params expected;
  };
  // The -1 row holds negative sizes to the same result as 0, no parameter at all.
  Case const cases[] = {
      {{0, ""}, {}},
      {{50, ""}, {{"maxResults", "50"}}},
      {{-1, ""}, {}},
      {{1000, "t"}, {{"maxResults", "1000"}, {"pageToken", "t"}}},
  };
  // Supplies the endpoint that BuildRestRequest reads. The bare host "h" becomes a full https path
  // in the expectation below.
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h"));
  for (auto const& c : cases) {
    auto r = BuildRestRequest(c.request);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->path(), "https://h/tarnwell/v2/projects");
    // Compares order and count too, so "maxResults" has to come before "pageToken" and no extra
    // parameter may appear.
    EXPECT_THAT(r->parameters(), ElementsAreArray(c.expected));
  }
  EXPECT_EQ(ListProjectsRequest({5, "t"}).DebugString("r"),
            R"(r { max_results: 5 page_token: "t" })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
