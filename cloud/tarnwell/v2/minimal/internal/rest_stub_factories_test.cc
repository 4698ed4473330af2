// The stub factories of the dataset, job, project and table families.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// One call through a family's chain built by its factory over `client`.
using FamilyCall = std::function<Status(
    Options const&, std::unique_ptr<rest_internal::RestClient>)>;

// One resource family as the tests see it. `call_with_client` sends a call through the chain over
// a client supplied by the test, and `call_default` sends the same call through the factory that
// makes its own transport. Both reduce the outcome to a `Status`, which lets families with
// different response types share one table.
struct Family {
  std::string name;
  FamilyCall call_with_client;
  std::function<Status(Options const&)> call_default;
};

// A new family joins both tests below by adding an entry here.
std::vector<Family> Families() {
  return {
      {"dataset",
       [](Options const& o, std::unique_ptr<rest_internal::RestClient> c) {
         // Each call gets a fresh context, because the metadata decorator adds headers to it and a
         // reused context would gather them twice.
         rest_internal::RestContext context;
         // The stub is a temporary that lives until the end of this statement, long enough for the
         // call; the lambda returns the `Status` by value, so nothing refers to the stub
         // afterwards.
         return CreateDatasetRestStub(o, std::move(c))
             ->GetDataset(context, GetDatasetRequest{"p", "d"})
             .status();
       },
       [](Options const& o) {
         rest_internal::RestContext context;
         return CreateDefaultDatasetRestStub(o)
             ->GetDataset(context, GetDatasetRequest{"p", "d"})
             .status();
       }},
      {"job",
       [](Options const& o, std::unique_ptr<rest_internal::RestClient> c) {
         rest_internal::RestContext context;
         return CreateTarnwellJobRestStub(o, std::move(c))
             ->GetJob(context, GetJobRequest{"p", "j", ""})
             .status();
       },
       [](Options const& o) {
         rest_internal::RestContext context;
         return CreateDefaultTarnwellJobRestStub(o)
             ->GetJob(context, GetJobRequest{"p", "j", ""})
             .status();
       }},
      {"project",
       [](Options const& o, std::unique_ptr<rest_internal::RestClient> c) {
         rest_internal::RestContext context;
         return CreateProjectRestStub(o, std::move(c))
             ->ListProjects(context, ListProjectsRequest{})
             .status();
       },
       [](Options const& o) {
         rest_internal::RestContext context;
         return CreateDefaultProjectRestStub(o)
             ->ListProjects(context, ListProjectsRequest{})
             .status();
       }},
      {"table",
       [](Options const& o, std::unique_ptr<rest_internal::RestClient> c) {
         rest_internal::RestContext context;
         return CreateTableRestStub(o, std::move(c))
             ->GetTable(context, GetTableRequest{})
             .status();
       },
       [](Options const& o) {
         rest_internal::RestContext context;
         return CreateDefaultTableRestStub(o)
             ->GetTable(context, GetTableRequest{})
             .status();
       }},
  };
}

// Runs every family against every set of logging components and counts the log lines of one call.
TEST(RestStubFactoriesTest, OnlyRpcBuildsTheLoggingDecorator) {
  // Only the exact name "rpc" turns logging on: "rpc-streams" does not count as a match, and other
  // components beside "rpc" do not turn it off.
  struct Case {
    std::set<std::string> components;
    bool logs;
  } const cases[] = {
      {{}, false},
      {{"rpc-streams", "http"}, false},
      {{"rpc"}, true},
      {{"http", "rpc"}, true},
  };
  for (auto const& family : Families()) {
    for (auto const& c : cases) {
      SCOPED_TRACE(family.name + " " + std::to_string(c.components.size()));
      auto fake = std::make_shared<FakeRestClient>();
      // A 404 with an empty body ends the call before any family's own response format matters, so
      // one answer serves all four.
      fake->Answer(404, "");
      testing_util::ScopedLog log;
      auto status = family.call_with_client(
          Options{}.set<LoggingComponentsOption>(c.components), fake->Handle());
      // Shows that the call reached the fake client, without which a count of zero lines would
      // prove nothing.
      EXPECT_EQ(status.code(), StatusCode::kNotFound);
      // One logged call gives two lines. The exact zero in the other cases also means that no
      // other layer logs during the call.
      EXPECT_EQ(log.ExtractLines().size(), c.logs ? 2U : 0U);
    }
  }
}

// Uses the factories that make their own client, first with "rpc" logging and then without it. The
// calls are meant to fail; what counts is which log records they leave.
TEST(RestStubFactoriesTest, DefaultChainGoesThroughTheTransport) {
  for (auto const& family : Families()) {
    SCOPED_TRACE(family.name);
    testing_util::ScopedLog log;
    // Nothing listens on port 1 of the loopback address.
    auto options = Options{}
                       .set<EndpointOption>("http://127.0.0.1:1")
                       .set<UnifiedCredentialsOption>(MakeInsecureCredentials())
                       .set<LoggingComponentsOption>({"rpc"});
    auto status = family.call_default(options);
    // Pins no particular code, just that a failed connection comes back as an error status and not
    // as a value.
    EXPECT_FALSE(status.ok());
    auto records = log.ExtractRecords();
    // The record's function is the factory name passed to `MakeDefaultRestClient`; "CreateDefault"
    // is the part that the four factory names have in common.
    EXPECT_THAT(records,
                Contains(AllOf(
                    Field(&LogRecord::severity, Severity::kInfo),
                    Field(&LogRecord::message,
                          "Enabled logging for REST rpc calls"),
                    Field(&LogRecord::function, HasSubstr("CreateDefault")))));
    // Without "rpc" nothing of this layer is logged.
    family.call_default(
        Options{}
            .set<EndpointOption>("http://127.0.0.1:1")
            .set<UnifiedCredentialsOption>(MakeInsecureCredentials()));
    // Looks for this layer's function names instead of requiring an empty log, so records from
    // other layers do not matter. The check also relies on the earlier `ExtractRecords` having
    // emptied the log, since the first call's "CreateDefault" record would otherwise still be
    // found.
    EXPECT_THAT(log.ExtractRecords(),
                Not(Contains(Field(&LogRecord::function,
                                   ::testing::AnyOf("LogWrapper",
                                                    HasSubstr("CreateDefault"))))));
  }
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
