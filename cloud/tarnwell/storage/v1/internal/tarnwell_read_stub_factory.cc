/*
 * Assembles the stub stack of a connection by wrapping a default stub layer by layer, each layer
 * owning the one inside it. A call enters at the layer added last and works inwards to the
 * channel. Failed channel arguments do not stop the build: they swap the authentication strategy
 * for one that fails the calls.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub_factory.h"

#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/log.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_decorators.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_tracing_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

std::shared_ptr<TarnwellReadStub> CreateDefaultTarnwellReadStub(
    std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
    Options const& options) {
  auto arguments = internal::MakeChannelArguments(options);
  if (!arguments) {
    // A channel made without the arguments (say, without its proxy) could
    // reach the service another way; every call reports why instead.
    auth = std::make_shared<internal::GrpcErrorCredentialsAuthentication>(
        internal::ErrorCredentialsConfig(arguments.status()));
    // Gives the dereference below a value; the strategy is already the failing one.
    arguments = grpc::ChannelArguments();
  }
  auto channel = auth->CreateChannel(options.get<EndpointOption>(), *arguments);
  std::shared_ptr<TarnwellReadStub> stub =
      std::make_shared<DefaultTarnwellReadStub>(
          storage::TarnwellRead::NewStub(std::move(channel)));
  // `auth` is moved away here, so the channel has to be made first.
  if (auth->RequiresConfigureContext()) {
    stub = std::make_shared<TarnwellReadAuth>(std::move(auth), std::move(stub));
  }
  stub = std::make_shared<TarnwellReadMetadata>(
      std::move(stub), std::multimap<std::string, std::string>{});
  auto const& components = options.get<LoggingComponentsOption>();
  // "rpc-streams" only refines this layer; without "rpc" it logs nothing.
  if (components.count("rpc") != 0) {
    KV_LOG(INFO) << "Enabled logging for gRPC calls";
    auto tracing = options.has<GrpcTracingOptionsOption>()
                       ? options.get<GrpcTracingOptionsOption>()
                       : TracingOptions{};
    stub = std::make_shared<TarnwellReadLogging>(
        std::move(stub), tracing, components.count("rpc-streams") != 0);
  }
  // Outermost, so a span also covers the time spent in the other layers.
  if (internal::TracingEnabled(options)) {
    stub = std::make_shared<TarnwellReadTracingStub>(std::move(stub));
  }
  return stub;
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
