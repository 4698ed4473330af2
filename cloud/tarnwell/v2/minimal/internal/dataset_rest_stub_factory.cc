#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"

#include "cloud/tarnwell/v2/minimal/internal/dataset_logging.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_metadata.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_chain.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::shared_ptr<DatasetRestStub> CreateDefaultDatasetRestStub(
    Options const& options) {
  auto opts = WithDefaultCredentials(options);
  auto client = MakeDefaultRestClient(opts, __func__);
  return CreateDatasetRestStub(opts, std::move(client));
}

std::shared_ptr<DatasetRestStub> CreateDatasetRestStub(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client) {
  return MakeRestStubChain<DatasetRestStub, DefaultDatasetRestStub, DatasetMetadata,
                           DatasetLogging>(options, std::move(rest_client));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
