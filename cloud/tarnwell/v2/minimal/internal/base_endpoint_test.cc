/*
 * Checks both URL helpers against literal results, with a table of endpoint forms and a few single
 * path segments.
 */
#include "cloud/tarnwell/v2/minimal/internal/base_endpoint.h"

#include <gtest/gtest.h>

#include "cloud/common_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

TEST(BaseEndpointTest, Forms) {
  struct Case {
    std::string endpoint;
    std::string expected;
  } const cases[] = {
      {"", ""},
      {"tarnwell.korvel.cloud", "https://tarnwell.korvel.cloud/tarnwell/v2"},
      {"https://example.com/", "https://example.com/tarnwell/v2"},
      {"https://example.com/base", "https://example.com/base/tarnwell/v2"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/tarnwell/v2"},
      {"localhost:9000", "https://localhost:9000/tarnwell/v2"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.endpoint);
    EXPECT_EQ(GetBaseEndpoint(Options{}.set<EndpointOption>(c.endpoint)),
              c.expected);
  }
  // An option that was not set reads as empty text, the same as the first row.
  EXPECT_EQ(GetBaseEndpoint(Options{}), "");
}

TEST(BaseEndpointTest, PathSegmentIsOneEncodedSegment) {
  EXPECT_EQ(PathSegment("my-project"), "/my-project");
  EXPECT_EQ(PathSegment("a/b c"), "/a%2Fb%20c");
  // An empty id still adds its slash.
  EXPECT_EQ(PathSegment(""), "/");
  // The dots are encoded too, because a plain ".." segment means the parent path.
  EXPECT_EQ(PathSegment(".."), "/%2E%2E");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
