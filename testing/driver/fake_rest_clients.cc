/*
 * Builds the library's own dataset, project, table and job clients with only the transport
 * replaced by a FakeRestClient. Each factory passes FakeRestOptions through the service's default
 * options, creates a stub over the fake's handle and wraps it in the REST connection. The stub and
 * connection code therefore really runs in a test, including its retry loop. RestErrorBody
 * supplies error payloads for the fake to answer with.
 */
#include "testing/driver/fake_rest_clients.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "cloud/common_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/project_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/project_options.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/table_options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ms = std::chrono::milliseconds;

// With all three durations at 1 ms, the growth factors of 2.0 have no room to lengthen the wait.
// Each call makes a new policy, so the services do not share one.
std::shared_ptr<internal::BackoffPolicy> QuickBackoff() {
  return std::make_shared<internal::ExponentialBackoffPolicy>(ms(1), ms(1),
                                                              ms(1), 2.0, 2.0);
}

}  // namespace

// The retry policies are limited by time, not by count: 60000 ms with 1 ms waits allows a great
// many attempts. A test that answers with transient failures should finish with a success or a
// permanent failure, or the call may go on for a minute.
Options FakeRestOptions() {
  return Options{}
      .set<EndpointOption>("http://127.0.0.1:1")
      .set<tw::DatasetRetryPolicyOption>(
          std::make_shared<tw::DatasetLimitedTimeRetryPolicy>(ms(60000)))
      .set<tw::DatasetBackoffPolicyOption>(QuickBackoff())
      .set<tw::ProjectRetryPolicyOption>(
          std::make_shared<tw::ProjectLimitedTimeRetryPolicy>(ms(60000)))
      .set<tw::ProjectBackoffPolicyOption>(QuickBackoff())
      .set<tw::TableRetryPolicyOption>(
          std::make_shared<tw::TableLimitedTimeRetryPolicy>(ms(60000)))
      .set<tw::TableBackoffPolicyOption>(QuickBackoff())
      .set<tw::TarnwellJobRetryPolicyOption>(
          std::make_shared<tw::TarnwellJobLimitedTimeRetryPolicy>(ms(60000)))
      .set<tw::TarnwellJobBackoffPolicyOption>(QuickBackoff());
}

tw::DatasetClient MakeFakeDatasetClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake) {
  // The same options go to the stub and the connection, so both work from one endpoint and one set
  // of policies.
  auto options = tw::DatasetDefaultOptions(FakeRestOptions());
  // Only the result of Handle() is passed on, so several clients can be built over one fake and a
  // test can follow their traffic in one place.
  auto stub = tw::CreateDatasetRestStub(options, fake->Handle());
  return tw::DatasetClient(
      std::make_shared<tw::DatasetRestConnectionImpl>(stub, options));
}

tw::ProjectClient MakeFakeProjectClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake) {
  auto options = tw::ProjectDefaultOptions(FakeRestOptions());
  auto stub = tw::CreateProjectRestStub(options, fake->Handle());
  return tw::ProjectClient(
      std::make_shared<tw::ProjectRestConnectionImpl>(stub, options));
}

tw::TableClient MakeFakeTableClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake) {
  auto options = tw::TableDefaultOptions(FakeRestOptions());
  auto stub = tw::CreateTableRestStub(options, fake->Handle());
  return tw::TableClient(
      std::make_shared<tw::TableRestConnectionImpl>(stub, options));
}

tw::TarnwellJobClient MakeFakeJobClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake) {
  auto options = tw::TarnwellJobDefaultOptions(FakeRestOptions());
  auto stub = tw::CreateTarnwellJobRestStub(options, fake->Handle());
  return tw::TarnwellJobClient(
      std::make_shared<tw::TarnwellJobRestConnectionImpl>(stub, options));
}

// For 404, "gone" and "NOT_FOUND" the text is
// {"error":{"code":404,"errors":[],"message":"gone","status":"NOT_FOUND"}}, as the JSON library
// sorts keys. The empty list is spelled json::array() because empty braces would give null. dump()
// throws if a string is not valid UTF-8.
std::string RestErrorBody(int code, const std::string& message,
                          const std::string& status) {
  return nlohmann::json{
      {"error",
       {{"code", code},
        {"message", message},
        {"status", status},
        {"errors", nlohmann::json::array()}}}}
      .dump();
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
