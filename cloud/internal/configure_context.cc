#include "cloud/internal/configure_context.h"

#include "cloud/grpc_options.h"

namespace korvel {
namespace cloud {
namespace internal {

void ConfigureContext(grpc::ClientContext& context, Options const& opts) {
  if (opts.has<GrpcSetupOption>()) {
    auto const& setup = opts.get<GrpcSetupOption>();
    if (setup) setup(context);
  }
  if (opts.has<GrpcCompressionAlgorithmOption>()) {
    context.set_compression_algorithm(
        opts.get<GrpcCompressionAlgorithmOption>());
  }
}

void ConfigurePollContext(grpc::ClientContext& context, Options const& opts) {
  if (!opts.has<GrpcSetupPollOption>()) return;
  auto const& setup = opts.get<GrpcSetupPollOption>();
  if (setup) setup(context);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
