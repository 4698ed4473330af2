// The connection factories and default options of the dataset, job, project
// and table families.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/rest_options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/project_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/project_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/project_options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/table_options.h"
#include "testing/client/scoped_client_environment.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ms = std::chrono::milliseconds;

// Runs the same checks on the option defaults and connection factories of four service families.
// Each family has its own option and policy types, so a table of type-erased callables hides them
// behind one struct, and the tests loop over that table. A test unsets or sets the family's
// environment variables first, then calls the defaults function or the factory, and reads the
// resulting options back through the same struct. The warning test also captures the log while the
// factory runs and compares the warnings with the expected text.
struct Family {
  std::string name;
  std::string variable;  // "DATASET", ...
  std::function<Options(Options)> defaults;
  // Makes the connection and returns its options.
  std::function<Options(Options)> make;
  // The factory's name as it must appear at the start of each expected warning.
  char const* factory;
  std::function<std::size_t(Options const&)> pool_size;
  std::function<bool(Options const&)> has_policies;
  std::function<Options(Options, ms)> with_retry;
  // Gives -1 ms when the retry policy is absent or isn't the family's limited-time type.
  std::function<ms(Options const&)> retry_duration;
};

// The option types differ per family, so they are bound here as template arguments and captured by
// the lambdas' types. `Limited` must be constructible from a duration in milliseconds and offer
// `maximum_duration()`.
template <typename RetryOption, typename BackoffOption,
          typename IdempotencyOption, typename PoolOption, typename Limited>
Family MakeFamily(std::string name, std::string variable,
                  std::function<Options(Options)> defaults,
                  std::function<Options(Options)> make, char const* factory) {
  return Family{
      std::move(name),
      std::move(variable),
      std::move(defaults),
      std::move(make),
      factory,
      [](Options const& o) { return o.get<PoolOption>(); },
      [](Options const& o) {
        // Tests the stored pointers and not just the presence of the options, so an option that is
        // set but holds null counts as missing.
        return o.get<RetryOption>() && o.get<BackoffOption>() &&
               o.get<IdempotencyOption>();
      },
      [](Options o, ms d) {
        return o.set<RetryOption>(std::make_shared<Limited>(d));
      },
      [](Options const& o) {
        // The cast gives null both for an empty pointer and for another policy type. The -1 then
        // fails a comparison with a real duration such as 7 ms, where dereferencing would crash
        // the test.
        auto const* p = dynamic_cast<Limited const*>(o.get<RetryOption>().get());
        return p == nullptr ? ms(-1) : p->maximum_duration();
      }};
}

std::vector<Family> Families() {
  return {
      MakeFamily<DatasetRetryPolicyOption, DatasetBackoffPolicyOption,
                 DatasetIdempotencyPolicyOption,
                 DatasetConnectionPoolSizeOption,
                 DatasetLimitedTimeRetryPolicy>(
          "dataset", "DATASET", DatasetDefaultOptions,
          [](Options o) { return MakeDatasetConnection(std::move(o))->options(); },
          "MakeDatasetConnection"),
      MakeFamily<TarnwellJobRetryPolicyOption, TarnwellJobBackoffPolicyOption,
                 TarnwellJobIdempotencyPolicyOption,
                 TarnwellJobConnectionPoolSizeOption,
                 TarnwellJobLimitedTimeRetryPolicy>(
          "job", "JOB", TarnwellJobDefaultOptions,
          [](Options o) {
            return MakeTarnwellJobConnection(std::move(o))->options();
          },
          "MakeTarnwellJobConnection"),
      MakeFamily<ProjectRetryPolicyOption, ProjectBackoffPolicyOption,
                 ProjectIdempotencyPolicyOption,
                 ProjectConnectionPoolSizeOption,
                 ProjectLimitedTimeRetryPolicy>(
          "project", "PROJECT", ProjectDefaultOptions,
          [](Options o) { return MakeProjectConnection(std::move(o))->options(); },
          "MakeProjectConnection"),
      MakeFamily<TableRetryPolicyOption, TableBackoffPolicyOption,
                 TableIdempotencyPolicyOption, TableConnectionPoolSizeOption,
                 TableLimitedTimeRetryPolicy>(
          "table", "TABLE", TableDefaultOptions,
          [](Options o) { return MakeTableConnection(std::move(o))->options(); },
          "MakeTableConnection"),
  };
}

// For the table family and "ENDPOINT" this gives KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_ENDPOINT.
std::string Var(Family const& f, char const* what) {
  return "KORVEL_CLOUD_CPP_TARNWELL_V2_" + f.variable + "_" + what;
}

// The base of every factory warning case. It must not cause a warning itself, since the cases
// compare the exact number of warnings.
Options Quiet() {
  return Options{}.set<UnifiedCredentialsOption>(MakeInsecureCredentials());
}

TEST(RestConnectionFactoriesTest, Defaults) {
  for (auto const& f : Families()) {
    SCOPED_TRACE(f.name);
    // `std::nullopt` unsets a variable, so a value in the developer's environment can't replace
    // the default host checked below.
    testing_util::ScopedClientEnvironment env(
        {{Var(f, "ENDPOINT"), std::nullopt}, {Var(f, "AUTHORITY"), std::nullopt}});
    auto o = f.defaults(Options{});
    EXPECT_EQ(o.get<EndpointOption>(), "tarnwell.korvel.cloud");
    EXPECT_EQ(o.get<AuthorityOption>(), "tarnwell.korvel.cloud");
    EXPECT_TRUE(f.has_policies(o));
    // 30 * 60 * 1000 ms is 30 minutes, and a policy of another type would show up as -1.
    EXPECT_EQ(f.retry_duration(o), ms(30 * 60 * 1000));
    auto const pool = f.pool_size(o);
    // Only the range is asserted, so the test doesn't depend on the exact default pool size.
    EXPECT_GE(pool, 4U);
    EXPECT_LE(pool, 64U);

    // Given values are kept.
    auto kept = f.defaults(f.with_retry(Options{}, ms(7)));
    // 7 ms is far from the 30 minute default, so a default that overwrote the given policy would
    // be noticed.
    EXPECT_EQ(f.retry_duration(kept), ms(7));
  }
}

TEST(RestConnectionFactoriesTest, EnvironmentOverridesTheEndpoint) {
  for (auto const& f : Families()) {
    SCOPED_TRACE(f.name);
    testing_util::ScopedClientEnvironment env(
        {{Var(f, "ENDPOINT"), "http://127.0.0.1:9"},
         {Var(f, "AUTHORITY"), "auth.example"}});
    // The endpoint is given in the options as well, to show that the environment variable wins
    // over it.
    auto o = f.defaults(Options{}.set<EndpointOption>("given.example"));
    EXPECT_EQ(o.get<EndpointOption>(), "http://127.0.0.1:9");
    EXPECT_EQ(o.get<AuthorityOption>(), "auth.example");
  }
  // Without an endpoint variable, the universe domain replaces the domain part of the default
  // host: with example.net the result is tarnwell.example.net. The table variable is unset here
  // because the environments of the loop above have already ended.
  testing_util::ScopedClientEnvironment env(
      {{"KORVEL_CLOUD_UNIVERSE_DOMAIN", "example.net"},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_TABLE_ENDPOINT", std::nullopt}});
  EXPECT_EQ(TableDefaultOptions(Options{}).get<EndpointOption>(),
            "tarnwell.example.net");
}

TEST(RestConnectionFactoriesTest, FactoryWarnings) {
  struct Case {
    std::string name;
    Options options;
    // One entry per warning, in the order logged; an empty list means that no warning is allowed.
    std::vector<std::string> expected;  // substrings of the warnings
  };
  for (auto const& f : Families()) {
    testing_util::ScopedClientEnvironment env(
        {{Var(f, "ENDPOINT"), std::nullopt}, {Var(f, "AUTHORITY"), std::nullopt}});
    std::string const factory = f.factory;
    // Plain http draws a warning for a remote host but not for the loopback address [::1], and
    // https draws none. The unexpected option is matched only up to its mangled name, which
    // depends on the compiler.
    std::vector<Case> cases = {
        {"expected options only", Quiet().set<UserProjectOption>("p"), {}},
        {"unexpected option",
         Quiet().set<RestTracingOptionsOption>(TracingOptions()),
         {factory + ": Unexpected option (mangled name): "}},
        {"plain http remote",
         Quiet().set<EndpointOption>("http://example.com"),
         {factory +
          ": endpoint http://example.com is not encrypted; access tokens will "
          "be sent in the clear"}},
        {"plain http loopback", Quiet().set<EndpointOption>("http://[::1]:8"),
         {}},
        {"https remote", Quiet().set<EndpointOption>("https://example.com"),
         {}},
    };
    for (auto const& c : cases) {
      SCOPED_TRACE(f.name + ": " + c.name);
      // Each case gets its own log, created before the factory runs, so warnings of one case
      // aren't counted in the next.
      testing_util::ScopedLog log;
      auto options = f.make(c.options);
      std::vector<std::string> warnings;
      for (auto const& r : log.ExtractRecords()) {
        // Records of other severities are skipped, since they would upset the count.
        if (r.severity == Severity::kWarning) warnings.push_back(r.message);
      }
      // The sizes must match before the loop, which uses the same index for both vectors.
      ASSERT_EQ(warnings.size(), c.expected.size());
      for (std::size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_THAT(warnings[i], HasSubstr(c.expected[i]));
      }
      // No case sets a policy, so the ones found here were filled in by the factory.
      EXPECT_TRUE(f.has_policies(options));
    }
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
