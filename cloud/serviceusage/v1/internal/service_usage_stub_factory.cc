#include "cloud/serviceusage/v1/internal/service_usage_stub_factory.h"

#include <map>
#include <string>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/log.h"
#include "cloud/serviceusage/v1/internal/service_usage_auth_decorator.h"
#include "cloud/serviceusage/v1/internal/service_usage_logging_decorator.h"
#include "cloud/serviceusage/v1/internal/service_usage_metadata_decorator.h"
#include "cloud/serviceusage/v1/internal/service_usage_tracing_stub.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

std::shared_ptr<ServiceUsageStub> CreateDefaultServiceUsageStub(
    std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
    Options const &options) {
  auto arguments = internal::MakeChannelArguments(options);
  if (!arguments) {
    // A channel made without the arguments (say, without its proxy) could
    // reach the service another way; every call reports why instead.
    auth = std::make_shared<internal::GrpcErrorCredentialsAuthentication>(
        internal::ErrorCredentialsConfig(arguments.status()));
    arguments = grpc::ChannelArguments();
  }
  auto channel = auth->CreateChannel(options.get<EndpointOption>(), *arguments);
  auto service = su::ServiceUsage::NewStub(channel);
  auto operations = lro::Operations::NewStub(channel);
  std::shared_ptr<ServiceUsageStub> stub =
      std::make_shared<DefaultServiceUsageStub>(std::move(service),
                                                std::move(operations));
  if (auth->RequiresConfigureContext()) {
    stub = std::make_shared<ServiceUsageAuth>(std::move(auth), std::move(stub));
  }
  stub = std::make_shared<ServiceUsageMetadata>(
      std::move(stub), std::multimap<std::string, std::string>{});
  if (options.get<LoggingComponentsOption>().count("rpc") != 0) {
    KV_LOG(INFO) << "Enabled logging for gRPC calls";
    stub = std::make_shared<ServiceUsageLogging>(
        std::move(stub), options.get<GrpcTracingOptionsOption>());
  }
  if (internal::TracingEnabled(options)) {
    stub = std::make_shared<ServiceUsageTracingStub>(std::move(stub));
  }
  return stub;
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
