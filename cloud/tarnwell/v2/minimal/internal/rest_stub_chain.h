// The stub chain every resource shares: the default stub over the REST
// transport, the metadata decorator over it and, when the "rpc" logging
// component is enabled, the logging decorator on top.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_STUB_CHAIN_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_STUB_CHAIN_H

#include <memory>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/internal/rest_client.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Fills in the application-default credentials where the options have none.
Options WithDefaultCredentials(Options options);

// The pooled transport for the options' endpoint. `factory` names the caller
// in the line logged when RPC logging is enabled.
std::unique_ptr<rest_internal::RestClient> MakeDefaultRestClient(
    Options const& options, char const* factory);

// Stacks `Metadata` over `DefaultStub` over the client, and `Logging` on top
// when RPC logging is enabled.
template <typename Stub, typename DefaultStub, typename Metadata,
          typename Logging>
std::shared_ptr<Stub> MakeRestStubChain(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client) {
  std::shared_ptr<Stub> stub = std::make_shared<Metadata>(
      std::make_shared<DefaultStub>(std::move(rest_client)));
  if (RpcLoggingEnabled(options)) {
    stub = std::make_shared<Logging>(std::move(stub),
                                     RestTracingOptions(options),
                                     options.get<LoggingComponentsOption>());
  }
  return stub;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_STUB_CHAIN_H
