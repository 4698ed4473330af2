// The REST dataset, job, project and table clients over one `FakeRestClient`,
// for tests of the service-client interface. The connections give up at
// permanent failures at once and back off 1 ms between transient ones.
#ifndef TW_TESTING_DRIVER_FAKE_REST_CLIENTS_H_
#define TW_TESTING_DRIVER_FAKE_REST_CLIENTS_H_

#include <memory>

#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_client.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"
#include "cloud/tarnwell/v2/minimal/internal/project_client.h"
#include "cloud/tarnwell/v2/minimal/internal/table_client.h"
#include "testing/client/fake_rest_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

// "http://127.0.0.1:1" as the endpoint, 1 ms backoff.
Options FakeRestOptions();

tarnwell_v2_minimal_internal::DatasetClient MakeFakeDatasetClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake);
tarnwell_v2_minimal_internal::ProjectClient MakeFakeProjectClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake);
tarnwell_v2_minimal_internal::TableClient MakeFakeTableClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake);
tarnwell_v2_minimal_internal::TarnwellJobClient MakeFakeJobClient(
    const std::shared_ptr<testing_util::FakeRestClient>& fake);

// The service's error body: {"error": {"code", "message", "status",
// "errors": []}}.
std::string RestErrorBody(int code, const std::string& message,
                          const std::string& status);

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_FAKE_REST_CLIENTS_H_
