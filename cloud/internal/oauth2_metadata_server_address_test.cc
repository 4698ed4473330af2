/*
 * Checks the hostname with the variable unset, empty and filled, and then the fixed scheme.
 */
#include "cloud/internal/oauth2_metadata_server_address.h"

#include <gtest/gtest.h>

#include "cloud/internal/deployment_constants.h"
#include "testing/client/scoped_environment.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::ScopedEnvironment;

TEST(MetadataServerAddressTest, HostnameFollowsTheVariable) {
  // An empty variable counts as set, so the second case expects an empty hostname and not the
  // default.
  struct Case {
    std::optional<std::string> variable;
    std::string expected;
  } const cases[] = {
      {std::nullopt, internal::kMetadataServerHost},
      {std::string(), ""},
      {std::string("127.0.0.1:8080"), "127.0.0.1:8080"},
  };
  for (auto const& c : cases) {
    // Declared inside the loop so that each case has its own setting.
    ScopedEnvironment env("KVX_METADATA_ROOT", c.variable);
    EXPECT_EQ(MetadataServerHostname(), c.expected);
  }
  EXPECT_EQ(MetadataServerScheme(), "http");
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
