/*
 * Tests that each configuration class reaches its own `visit` overload, that the factories keep
 * the arguments they are given, and that `PopulateAuthOptions` fills in only absent options. A
 * recording visitor turns each overload into a number, and a private test option shows whether the
 * caller's options survived the way through factory, constructor and dispatch. The tracing
 * variable is set or cleared explicitly where the logging components are checked, so the
 * environment of the test run does not decide the result.
 */
#include "cloud/internal/credentials_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cloud/common_options.h"
#include "cloud/internal/deployment_constants.h"
#include "testing/client/scoped_environment.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// `PopulateAuthOptions` has no default for this option, so a value seen in a visitor can only have
// come from the caller.
struct TestOption {
  using Type = std::string;
};

// Records which operation ran, with the configuration's test option.
class RecordingVisitor : public CredentialsVisitor {
 public:
  // The numbers follow the order of the overloads in `CredentialsVisitor`, from 1 to 11, and tie
  // each overload to the expected `visit` in the table.
  void visit(KVSRServiceAccountConfig const& c) override {
    Record(1, c.options());
  }
  void visit(AuthorizedUserConfig const& c) override {
    Record(2, c.options());
  }
  void visit(HaldenCredentialsConfig const& c) override {
    Record(3, c.options());
  }
  // This class has no options, so an empty set is recorded and `value` becomes the empty string.
  void visit(ApiKeyConfig const&) override { Record(4, Options{}); }
  void visit(ExternalAccountConfig const& c) override {
    Record(5, c.options());
  }
  void visit(ServiceAccountConfig const& c) override {
    Record(6, c.options());
  }
  void visit(ImpersonateServiceAccountConfig const& c) override {
    Record(7, c.options());
  }
  void visit(AccessTokenConfig const&) override { Record(8, Options{}); }
  void visit(KorvelDefaultCredentialsConfig const& c) override {
    Record(9, c.options());
  }
  void visit(InsecureCredentialsConfig const& c) override {
    Record(10, c.options());
  }
  void visit(ErrorCredentialsConfig const&) override { Record(11, Options{}); }

  // A list rather than a single number, so that no visit or two visits are told apart from exactly
  // one.
  std::vector<int> calls;
  std::string value;

 private:
  void Record(int n, Options const& o) {
    calls.push_back(n);
    value = o.get<TestOption>();
  }
};

TEST(CredentialsConfigTest, EachClassVisitsItsOwnOperation) {
  auto const opts = Options{}.set<TestOption>("v");
  struct Case {
    std::shared_ptr<Credentials> credentials;
    int visit;
    std::string value;
  } const cases[] = {
      {std::make_shared<KVSRServiceAccountConfig>(std::nullopt, "{}", "aud",
                                                  opts),
       1, "v"},
      {MakeUserAccountCredentials("{}", opts), 2, "v"},
      {std::make_shared<HaldenCredentialsConfig>(opts), 3, "v"},
      {std::make_shared<ApiKeyConfig>("key"), 4, ""},
      {MakeExternalAccountCredentials("{}", opts), 5, "v"},
      {MakeServiceAccountCredentials("{}", opts), 6, "v"},
      {MakeImpersonateServiceAccountCredentials(MakeInsecureCredentials(),
                                                "sa@example.test", opts),
       7, "v"},
      {std::make_shared<AccessTokenConfig>(AccessToken{"t", {}}), 8, ""},
      {MakeKorvelDefaultCredentials(opts), 9, "v"},
      {MakeInsecureCredentials(opts), 10, "v"},
      {MakeInsecureCredentials(), 10, ""},
      {std::make_shared<ErrorCredentialsConfig>(
           Status(StatusCode::kInternal, "bad")),
       11, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.visit);
    // Stops the test before the dereference below if a factory returned null.
    ASSERT_NE(c.credentials, nullptr);
    // Each row gets a new visitor because `calls` accumulates: a shared one would hold {1, 2}
    // after the second row.
    RecordingVisitor v;
    Dispatch(*c.credentials, v);
    EXPECT_THAT(v.calls, ElementsAre(c.visit));
    EXPECT_EQ(v.value, c.value);
  }
}

TEST(CredentialsConfigTest, FactoriesKeepTheirArguments) {
  auto user = MakeUserAccountCredentials("user-json");
  // The cast to a reference throws `std::bad_cast` when the factory built another class, so this
  // line checks the type as well as the text.
  EXPECT_EQ(dynamic_cast<AuthorizedUserConfig&>(*user).json_object(),
            "user-json");
  auto external = MakeExternalAccountCredentials("ext-json");
  EXPECT_EQ(dynamic_cast<ExternalAccountConfig&>(*external).json_object(),
            "ext-json");

  // An empty key text is still present; the failure comes when it is used.
  auto sa = MakeServiceAccountCredentials("");
  auto const& sa_config = dynamic_cast<ServiceAccountConfig&>(*sa);
  ASSERT_TRUE(sa_config.json_object().has_value());
  EXPECT_EQ(*sa_config.json_object(), "");
  EXPECT_FALSE(sa_config.file_path().has_value());

  auto base = MakeInsecureCredentials();
  // `base` is passed as a copy, so that the same pointer can be compared with the stored one
  // below.
  auto imp = MakeImpersonateServiceAccountCredentials(base, "sa@example.test");
  auto const& imp_config = dynamic_cast<ImpersonateServiceAccountConfig&>(*imp);
  EXPECT_EQ(imp_config.base_credentials(), base);
  EXPECT_EQ(imp_config.target_service_account(), "sa@example.test");
  EXPECT_EQ(imp_config.lifetime(), std::chrono::seconds(3600));
  EXPECT_THAT(imp_config.scopes(), ElementsAre(kCloudPlatformScope));
  EXPECT_THAT(imp_config.delegates(), IsEmpty());

  ErrorCredentialsConfig error(Status(StatusCode::kInternal, "bad"));
  EXPECT_EQ(error.status(), Status(StatusCode::kInternal, "bad"));
}

TEST(CredentialsConfigTest, PopulateAuthOptionsFillsOnlyWhatIsAbsent) {
  {
    ScopedEnvironment env("KORVEL_CLOUD_CPP_ENABLE_TRACING", "auth,rpc");
    auto const o = PopulateAuthOptions(Options{});
    EXPECT_THAT(o.get<ScopesOption>(), ElementsAre(kCloudPlatformScope));
    EXPECT_EQ(o.get<AccessTokenLifetimeOption>(), std::chrono::seconds(3600));
    EXPECT_THAT(o.get<LoggingComponentsOption>(),
                UnorderedElementsAre("auth", "rpc"));
    // Delegates have no default and stay absent, which is different from being present and empty.
    EXPECT_FALSE(o.has<DelegatesOption>());

    // The variable still names auth and rpc here, so the result {"http"} shows that a caller's
    // list replaces the default instead of being merged with it.
    auto const mine = PopulateAuthOptions(
        Options{}
            .set<ScopesOption>({"s1", "s2"})
            .set<AccessTokenLifetimeOption>(std::chrono::seconds(60))
            .set<LoggingComponentsOption>({"http"}));
    EXPECT_THAT(mine.get<ScopesOption>(), ElementsAre("s1", "s2"));
    EXPECT_EQ(mine.get<AccessTokenLifetimeOption>(), std::chrono::seconds(60));
    EXPECT_THAT(mine.get<LoggingComponentsOption>(), ElementsAre("http"));

    // An explicitly empty scope list is the caller's choice and stays.
    auto const empty = PopulateAuthOptions(Options{}.set<ScopesOption>({}));
    EXPECT_THAT(empty.get<ScopesOption>(), IsEmpty());
  }
  ScopedEnvironment env("KORVEL_CLOUD_CPP_ENABLE_TRACING", std::nullopt);
  auto const config = MakeKorvelDefaultCredentials();
  auto const& o =
      dynamic_cast<KorvelDefaultCredentialsConfig&>(*config).options();
  // With the variable unset, the option is still present but holds an empty list, so `has` does
  // not tell whether a component is enabled.
  EXPECT_TRUE(o.has<LoggingComponentsOption>());
  EXPECT_THAT(o.get<LoggingComponentsOption>(), IsEmpty());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
