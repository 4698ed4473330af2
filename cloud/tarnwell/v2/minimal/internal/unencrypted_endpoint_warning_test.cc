/*
 * Checks which endpoints count as unencrypted and remote, and what is logged for them. The first
 * test runs a table of URLs through the predicate alone; the second captures the log around the
 * warning function.
 */
#include "cloud/tarnwell/v2/minimal/internal/unencrypted_endpoint_warning.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(UnencryptedEndpointWarningTest, OnlyPlainHttpToRemoteHosts) {
  struct Case {
    std::string endpoint;
    bool warns;
  } const cases[] = {
      {"http://example.com", true},
      {"http://example.com:8080/base", true},
      {"http://10.0.0.1", true},
      {"http://[2001:db8::1]:80", true},
      {"http://user@example.com", true},
      {"http://localhost:8080", false},
      {"http://LOCALHOST", false},
      {"http://127.0.0.1:9000", false},
      {"http://127.10.20.30", false},
      {"http://[::1]:8080/x", false},
      {"http://user@127.0.0.1", false},
      {"https://example.com", false},
      {"example.com", false},
      {"", false},
      {"http://localhost.example.com", true},
      {"http://128.0.0.1", true},
  };
  for (auto const& c : cases) {
    // Names the URL in a failure message, since all rows share one expectation.
    SCOPED_TRACE(c.endpoint);
    EXPECT_EQ(IsUnencryptedRemoteEndpoint(c.endpoint), c.warns);
  }
}

TEST(UnencryptedEndpointWarningTest, WritesOneWarning) {
  // Must exist before the first call, or the line it logs would not be captured.
  testing_util::ScopedLog log;
  WarnIfUnencryptedEndpoint(
      "MakeThingConnection",
      Options{}.set<EndpointOption>("http://example.com"));
  // ElementsAre demands exactly one line with exactly this text, so a second warning or a changed
  // wording fails.
  EXPECT_THAT(log.ExtractLines(),
              ElementsAre("MakeThingConnection: endpoint http://example.com is "
                          "not encrypted; access tokens will be sent in the "
                          "clear"));
  WarnIfUnencryptedEndpoint(
      "MakeThingConnection",
      Options{}.set<EndpointOption>("https://example.com"));
  // The first extraction has already taken the earlier warning out, so an empty result shows that
  // the https endpoint added nothing.
  EXPECT_THAT(log.ExtractLines(), IsEmpty());
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
