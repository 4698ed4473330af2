/*
 * Runs tables of endpoint spellings through the three endpoint functions, comparing exact strings.
 * The universe table also varies whether the option is set, since an absent option must leave even
 * a trailing dot in place.
 */
#include "cloud/internal/service_endpoint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cloud/internal/universe_domain_options.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// "korvel.cloud" has no service label before it, so the default suffix does not match and the
// universe is appended to the whole name. With "svc.korvel.cloud.." one dot is removed and the
// other still blocks the suffix match.
TEST(UniverseDomainEndpointTest, Rules) {
  struct Case {
    std::string host;
    std::optional<std::string> universe;
    std::string expected;
  } const cases[] = {
      {"svc.korvel.cloud", std::nullopt, "svc.korvel.cloud"},
      {"svc.korvel.cloud.", std::nullopt, "svc.korvel.cloud."},
      {"svc.korvel.cloud.", "my-universe", "svc.my-universe"},
      {"svc.korvel.cloud", "my-universe", "svc.my-universe"},
      {"svc.other.example", "my-universe", "svc.other.example.my-universe"},
      {"korvel.cloud", "u", "korvel.cloud.u"},
      {"svc.korvel.cloud..", "u", "svc.korvel.cloud..u"},
      {"svc.korvel.cloud", "", "svc."},
      {"", "u", ".u"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.host + " / " + c.universe.value_or("<none>"));
    Options opts;
    // A nullopt row leaves the option unset, which is a different case from setting it to some
    // value.
    if (c.universe) opts.set<UniverseDomainOption>(*c.universe);
    EXPECT_EQ(UniverseDomainEndpoint(c.host, opts), c.expected);
  }
}

// Rows without "://" come back untouched, so a bare host name gets no ":443".
TEST(GrpcTargetFromEndpointTest, Forms) {
  struct Case {
    std::string endpoint;
    std::string target;
  };
  Case const cases[] = {
      {"https://h", "h:443"},
      {"https://u@h:8443/x", "h:8443"},
      {"https://h/path?q=1", "h:443"},
      {"https://h:", "h:443"},
      {"https://[::1]", "[::1]:443"},
      {"https://[::1]:9/x", "[::1]:9"},
      {"[::1]:9", "[::1]:9"},
      {"127.0.0.1:5", "127.0.0.1:5"},
      {"cloudresourcemanager.korvel.cloud", "cloudresourcemanager.korvel.cloud"},
      {"", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.endpoint);
    EXPECT_EQ(GrpcTargetFromEndpoint(c.endpoint), c.target);
  }
}

TEST(EndpointHostTest, Forms) {
  struct Case {
    std::string endpoint;
    std::string host;
  } const cases[] = {
      {"https://h", "h"},
      {"https://u@read.example:8443/x", "read.example"},
      {"https://[::1]:9/x", "::1"},
      {"[::1]:9", "::1"},
      {"127.0.0.1:5", "127.0.0.1"},
      {"read.example", "read.example"},
      {"", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.endpoint);
    EXPECT_EQ(EndpointHost(c.endpoint), c.host);
  }
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
