#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_logging.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_metadata.h"
#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::shared_ptr<DatasetRestStub> CreateDefaultDatasetRestStub(
    Options const& options) {
  auto opts = options;
  if (!opts.has<UnifiedCredentialsOption>()) {
    opts.set<UnifiedCredentialsOption>(MakeKorvelDefaultCredentials(Options{}));
  }
  auto client =
      rest_internal::MakePooledRestClient(opts.get<EndpointOption>(), opts);
  if (RpcLoggingEnabled(opts)) LogRpcLoggingEnabled(__func__);
  return CreateDatasetRestStub(opts, std::move(client));
}

std::shared_ptr<DatasetRestStub> CreateDatasetRestStub(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client) {
  std::shared_ptr<DatasetRestStub> stub = std::make_shared<DatasetMetadata>(
      std::make_shared<DefaultDatasetRestStub>(std::move(rest_client)));
  if (RpcLoggingEnabled(options)) {
    stub = std::make_shared<DatasetLogging>(
        std::move(stub), RestTracingOptions(options),
        options.get<LoggingComponentsOption>());
  }
  return stub;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
