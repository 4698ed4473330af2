// Builds the dataset stub chain: the default stub over the REST transport,
// the metadata decorator over it and, when the "rpc" logging component is
// enabled, the logging decorator on top.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_STUB_FACTORY_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_STUB_FACTORY_H

#include <memory>

#include "cloud/internal/rest_client.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The chain over the transport for the options' endpoint. Options without
// credentials get the application-default credentials.
std::shared_ptr<DatasetRestStub> CreateDefaultDatasetRestStub(
    Options const& options);

// The decorators of the chain stacked over the given client.
std::shared_ptr<DatasetRestStub> CreateDatasetRestStub(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_STUB_FACTORY_H
