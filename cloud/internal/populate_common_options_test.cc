/*
 * Pins the precedence between environment variables, given options and defaults, largely by
 * running tables of cases through PopulateCommonOptions. A test fixes the environment with SetEnv
 * before it calls the code, because the variables are read during the call, and then reads the
 * resulting options back. The fixture owns the environment overrides, and Populate supplies the
 * variable names and default host that the tables assume.
 */
#include "cloud/internal/populate_common_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/api_client_header.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/opentelemetry_options.h"
#include "testing/client/scoped_environment.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Every variable the function reads starts unset, then the case's values
// apply, all restored when the fixture ends.
class PopulateCommonOptionsTest : public ::testing::Test {
 protected:
  // May be called repeatedly in one test: the overrides pile up in env_, and the clearing pass at
  // the start of a call hides what the previous table row set.
  void SetEnv(Env const& env) {
    for (auto const& name : {"KORVEL_CLOUD_UNIVERSE_DOMAIN",
                             "KORVEL_CLOUD_CPP_USER_PROJECT",
                             "KORVEL_CLOUD_QUOTA_PROJECT",
                             "KORVEL_CLOUD_CPP_OPENTELEMETRY_TRACING",
                             "KORVEL_CLOUD_CPP_ENABLE_TRACING", "SVC_ENDPOINT",
                             "SVC_EMULATOR", "SVC_AUTHORITY"}) {
      env_.push_back(std::make_unique<ScopedEnvironment>(name, std::nullopt));
    }
    // Applied after the clearing pass, which would otherwise wipe these values. A nullopt leaves
    // the variable unset, so a row can express unset and empty separately.
    for (auto const& kv : env) {
      env_.push_back(std::make_unique<ScopedEnvironment>(kv.first, kv.second));
    }
  }

  // The default host ends in a dot, so the tables show that the dot stays in the default universe
  // and goes when another domain replaces it: svc.korvel.cloud. against svc.my-universe.
  static Options Populate(Options opts) {
    return PopulateCommonOptions(std::move(opts), "SVC_ENDPOINT",
                                 "SVC_EMULATOR", "SVC_AUTHORITY",
                                 "svc.korvel.cloud.");
  }

 private:
  // Keeps the overrides alive after SetEnv returns; as locals there they would be undone before
  // the options are populated.
  std::vector<std::unique_ptr<ScopedEnvironment>> env_;
};

// Endpoint and authority are checked together because they share a default but are resolved
// separately: SVC_ENDPOINT=localhost:1 changes the endpoint while the authority stays
// svc.korvel.cloud.
TEST_F(PopulateCommonOptionsTest, EndpointAndAuthority) {
  struct Case {
    std::string name;
    Env env;
    Options given;
    std::string endpoint;
    std::string authority;
    // No row gives credentials, so the mere presence of the credentials option shows that the
    // emulator step ran.
    bool insecure;
  };
  Case cases[] = {
      {"defaults", {}, Options{}, "svc.korvel.cloud.", "svc.korvel.cloud.",
       false},
      {"universe domain moves the default host",
       {{"KORVEL_CLOUD_UNIVERSE_DOMAIN", "my-universe"}},
       Options{},
       "svc.my-universe",
       "svc.my-universe",
       false},
      {"empty universe variable is ignored",
       {{"KORVEL_CLOUD_UNIVERSE_DOMAIN", ""}},
       Options{},
       "svc.korvel.cloud.",
       "svc.korvel.cloud.",
       false},
      {"given universe option also moves the host", {},
       Options{}.set<UniverseDomainOption>("u.example"), "svc.u.example",
       "svc.u.example", false},
      {"endpoint variable wins over given endpoint",
       {{"SVC_ENDPOINT", "localhost:1"}},
       Options{}.set<EndpointOption>("given:2"),
       "localhost:1",
       "svc.korvel.cloud.",
       false},
      {"given endpoint survives; authority still defaults", {},
       Options{}.set<EndpointOption>("given:2"), "given:2",
       "svc.korvel.cloud.", false},
      {"empty endpoint variable is ignored",
       {{"SVC_ENDPOINT", ""}},
       Options{}.set<EndpointOption>("given:2"),
       "given:2",
       "svc.korvel.cloud.",
       false},
      {"emulator overrides endpoint variable and is insecure",
       {{"SVC_ENDPOINT", "localhost:1"}, {"SVC_EMULATOR", "localhost:3"}},
       Options{},
       "localhost:3",
       "svc.korvel.cloud.",
       true},
      {"authority variable wins",
       {{"SVC_AUTHORITY", "auth.test"}},
       Options{}.set<AuthorityOption>("given"),
       "svc.korvel.cloud.",
       "auth.test",
       false},
      {"given authority survives", {}, Options{}.set<AuthorityOption>("given"),
       "svc.korvel.cloud.", "given", false},
  };
  // Non-const, so that a row's given options can be moved out; a row is used once.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnv(c.env);
    auto const opts = Populate(std::move(c.given));
    EXPECT_EQ(opts.get<EndpointOption>(), c.endpoint);
    EXPECT_EQ(opts.get<AuthorityOption>(), c.authority);
    EXPECT_EQ(opts.has<UnifiedCredentialsOption>(), c.insecure);
  }
}

// SVC_ENDPOINT is set but its name is not passed, so its value must have no effect. An empty name
// makes NonEmptyEnv return before it looks anything up.
TEST_F(PopulateCommonOptionsTest, EmptyVariableNamesMeanNone) {
  SetEnv({{"SVC_ENDPOINT", "localhost:1"}});
  auto const opts =
      PopulateCommonOptions(Options{}, "", "", "", "svc.korvel.cloud");
  EXPECT_EQ(opts.get<EndpointOption>(), "svc.korvel.cloud");
  EXPECT_FALSE(opts.has<UnifiedCredentialsOption>());
}

// Two variables feed one option, and an empty one counts as unset: with the first empty and the
// second p2 the result is p2, and with both empty the given value is left alone.
TEST_F(PopulateCommonOptionsTest, UserProject) {
  struct Case {
    std::string name;
    Env env;
    Options given;
    std::optional<std::string> expected;
  };
  Case cases[] = {
      {"none", {}, Options{}, std::nullopt},
      {"given stays", {}, Options{}.set<UserProjectOption>("given"), "given"},
      {"first variable empty falls back",
       {{"KORVEL_CLOUD_CPP_USER_PROJECT", ""},
        {"KORVEL_CLOUD_QUOTA_PROJECT", "p2"}},
       Options{},
       "p2"},
      {"first variable wins",
       {{"KORVEL_CLOUD_CPP_USER_PROJECT", "p1"},
        {"KORVEL_CLOUD_QUOTA_PROJECT", "p2"}},
       Options{}.set<UserProjectOption>("given"),
       "p1"},
      {"both empty keep given",
       {{"KORVEL_CLOUD_CPP_USER_PROJECT", ""},
        {"KORVEL_CLOUD_QUOTA_PROJECT", ""}},
       Options{}.set<UserProjectOption>("given"),
       "given"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnv(c.env);
    auto const opts = Populate(std::move(c.given));
    EXPECT_EQ(opts.has<UserProjectOption>(), c.expected.has_value());
    // Reading an absent option yields an empty string, hence the fallback to one; the has check
    // above tells absent from empty.
    EXPECT_EQ(opts.get<UserProjectOption>(), c.expected.value_or(""));
  }
}

TEST_F(PopulateCommonOptionsTest, TracingSwitch) {
  struct Case {
    std::optional<std::string> value;
    bool has;
  } const cases[] = {
      {std::nullopt, false}, {"", false}, {"0", true}, {"false", true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    SetEnv({{"KORVEL_CLOUD_CPP_OPENTELEMETRY_TRACING", c.value}});
    auto const opts = Populate(Options{});
    EXPECT_EQ(opts.has<OpenTelemetryTracingOption>(), c.has);
    // The same flag serves as the expected value: an absent switch reads as false, and a stored
    // one is true whatever the variable's text.
    EXPECT_EQ(opts.get<OpenTelemetryTracingOption>(), c.has);
  }
}

TEST_F(PopulateCommonOptionsTest, LoggingComponents) {
  using Set = std::set<std::string>;
  struct Case {
    std::string name;
    std::optional<std::string> value;
    // Separates no given option from a given empty set; the latter counts as present and keeps the
    // variable from being used.
    std::optional<Set> given;
    Set expected;
  } const cases[] = {
      {"unset", std::nullopt, std::nullopt, {}},
      {"duplicates dropped, names ordered", "rpc,http,rpc", std::nullopt,
       {"http", "rpc"}},
      {"trailing comma gives empty name", "rpc,", std::nullopt, {"", "rpc"}},
      {"not trimmed", " rpc", std::nullopt, {" rpc"}},
      {"given set wins", "rpc", Set{"auth"}, {"auth"}},
      {"given empty set wins", "rpc", Set{}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnv({{"KORVEL_CLOUD_CPP_ENABLE_TRACING", c.value}});
    Options given;
    if (c.given) given.set<LoggingComponentsOption>(*c.given);
    auto const opts = Populate(std::move(given));
    // Holds for the unset row too, since the default is stored even when it is the empty set.
    EXPECT_TRUE(opts.has<LoggingComponentsOption>());
    EXPECT_EQ(opts.get<LoggingComponentsOption>(), c.expected);
  }
}

TEST_F(PopulateCommonOptionsTest, DefaultTracingComponents) {
  using Set = std::set<std::string>;
  SetEnv({});
  EXPECT_THAT(DefaultTracingComponents(), IsEmpty());
  SetEnv({{"KORVEL_CLOUD_CPP_ENABLE_TRACING", ""}});
  EXPECT_EQ(DefaultTracingComponents(), Set{""});
  SetEnv({{"KORVEL_CLOUD_CPP_ENABLE_TRACING", "auth,rpc-streams"}});
  EXPECT_EQ(DefaultTracingComponents(), (Set{"auth", "rpc-streams"}));
}

TEST_F(PopulateCommonOptionsTest, UserAgentPrefixFirst) {
  SetEnv({});
  // Taken from the same function the code calls, so the test does not depend on the prefix's text.
  auto const prefix = UserAgentPrefix();
  auto opts = Populate(Options{});
  EXPECT_THAT(opts.get<UserAgentProductsOption>(), ElementsAre(prefix));
  opts = Populate(
      Options{}.set<UserAgentProductsOption>({"driver/1.0", "extra/2"}));
  EXPECT_THAT(opts.get<UserAgentProductsOption>(),
              ElementsAre(prefix, "driver/1.0", "extra/2"));
  // Populating twice inserts the prefix twice.
  opts = Populate(std::move(opts));
  EXPECT_THAT(opts.get<UserAgentProductsOption>(),
              ElementsAre(prefix, prefix, "driver/1.0", "extra/2"));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
