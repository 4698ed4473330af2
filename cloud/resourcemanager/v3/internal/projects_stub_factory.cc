/*
 * Assembles the stub from the inside out: each step wraps what has been built so far, so the layer
 * added last is the first to see a call. The authentication strategy makes the channel and, if it
 * also has work to do per call, is then handed to a layer of its own. When the channel arguments
 * can't be made, a strategy that reports the error takes its place and the rest of the stack is
 * built as usual.
 */
#include "cloud/resourcemanager/v3/internal/projects_stub_factory.h"

#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/log.h"
#include "cloud/resourcemanager/v3/internal/projects_auth_decorator.h"
#include "cloud/resourcemanager/v3/internal/projects_logging_decorator.h"
#include "cloud/resourcemanager/v3/internal/projects_metadata_decorator.h"
#include "cloud/resourcemanager/v3/internal/projects_tracing_stub.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

std::shared_ptr<ProjectsStub> CreateDefaultProjectsStub(
    std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
    Options const &options) {
  auto arguments = internal::MakeChannelArguments(options);
  if (!arguments) {
    // A channel made without the arguments (say, without its proxy) could
    // reach the service another way; every call reports why instead.
    auth = std::make_shared<internal::GrpcErrorCredentialsAuthentication>(
        internal::ErrorCredentialsConfig(arguments.status()));
    // Gives the dereference below a value again; the replaced strategy already carries the error.
    arguments = grpc::ChannelArguments();
  }
  auto channel = auth->CreateChannel(options.get<EndpointOption>(), *arguments);
  auto projects = rm::Projects::NewStub(channel);
  auto operations = lro::Operations::NewStub(channel);
  std::shared_ptr<ProjectsStub> stub = std::make_shared<DefaultProjectsStub>(
      std::move(projects), std::move(operations));
  // Has to come after `CreateChannel`, because `auth` is moved away here.
  if (auth->RequiresConfigureContext()) {
    stub = std::make_shared<ProjectsAuth>(std::move(auth), std::move(stub));
  }
  // No fixed headers are given, so those that depend on options come from the options of each
  // call.
  stub = std::make_shared<ProjectsMetadata>(
      std::move(stub), std::multimap<std::string, std::string>{});
  // Matches whole component names: "rpc-streams" alone doesn't turn this layer on.
  if (options.get<LoggingComponentsOption>().count("rpc") != 0) {
    KV_LOG(INFO) << "Enabled logging for gRPC calls";
    stub = std::make_shared<ProjectsLogging>(
        std::move(stub), options.get<GrpcTracingOptionsOption>());
  }
  // Added last, so a span also covers the time spent in the layers inside it.
  if (internal::TracingEnabled(options)) {
    stub = std::make_shared<ProjectsTracingStub>(std::move(stub));
  }
  return stub;
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
