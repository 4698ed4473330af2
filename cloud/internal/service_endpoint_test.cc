#include "cloud/internal/service_endpoint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cloud/internal/universe_domain_options.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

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
    if (c.universe) opts.set<UniverseDomainOption>(*c.universe);
    EXPECT_EQ(UniverseDomainEndpoint(c.host, opts), c.expected);
  }
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
