#include "cloud/internal/configure_context.h"

#include "cloud/grpc_options.h"
#include "cloud/log.h"

#include <grpc/compression.h>

namespace korvel {
namespace cloud {
namespace internal {

void ConfigureContext(grpc::ClientContext& context, Options const& opts) {
  if (opts.has<GrpcSetupOption>()) {
    auto const& setup = opts.get<GrpcSetupOption>();
    if (setup) setup(context);
  }
  if (opts.has<GrpcCompressionAlgorithmOption>()) {
    auto const algorithm = opts.get<GrpcCompressionAlgorithmOption>();
    // gRPC ends the process for an algorithm it has no name for.
    char const* name = nullptr;
    if (grpc_compression_algorithm_name(algorithm, &name) == 0 ||
        name == nullptr) {
      KV_LOG(WARNING) << "unknown gRPC compression algorithm "
                      << static_cast<int>(algorithm) << " left out";
    } else {
      context.set_compression_algorithm(algorithm);
    }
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
