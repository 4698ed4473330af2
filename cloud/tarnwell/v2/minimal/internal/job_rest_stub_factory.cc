/*
 * Stacks the decorators over a transport, innermost first, so a call passes through logging (if
 * enabled), then metadata, then the stub that sends it. The default variant only fills in
 * credentials and makes the pooled client, then hands over to the other function, which tests can
 * call with their own client.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/tarnwell/v2/minimal/internal/job_logging.h"
#include "cloud/tarnwell/v2/minimal/internal/job_metadata.h"
#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::shared_ptr<TarnwellJobRestStub> CreateDefaultTarnwellJobRestStub(
    Options const& options) {
  auto opts = options;
  // Credentials the caller has set are kept; the default goes into the local copy only.
  if (!opts.has<UnifiedCredentialsOption>()) {
    opts.set<UnifiedCredentialsOption>(MakeKorvelDefaultCredentials(Options{}));
  }
  auto client =
      rest_internal::MakePooledRestClient(opts.get<EndpointOption>(), opts);
  if (RpcLoggingEnabled(opts)) LogRpcLoggingEnabled(__func__);
  return CreateTarnwellJobRestStub(opts, std::move(client));
}

std::shared_ptr<TarnwellJobRestStub> CreateTarnwellJobRestStub(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client) {
  std::shared_ptr<TarnwellJobRestStub> stub = std::make_shared<TarnwellJobMetadata>(
      std::make_shared<DefaultTarnwellJobRestStub>(std::move(rest_client)));
  // Wrapped last, so the log shows the outcome the caller gets.
  if (RpcLoggingEnabled(options)) {
    stub = std::make_shared<TarnwellJobLogging>(
        std::move(stub), RestTracingOptions(options),
        options.get<LoggingComponentsOption>());
  }
  return stub;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
