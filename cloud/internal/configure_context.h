// Per-call set-up of a gRPC client context from the call's options.
//
// The retry loops make a fresh `grpc::ClientContext` for every attempt and
// call `ConfigureContext` on it; the long-running-operation polling loop
// calls `ConfigurePollContext` for its GetOperation and CancelOperation
// calls.
#ifndef KORVEL_CLOUD_INTERNAL_CONFIGURE_CONTEXT_H
#define KORVEL_CLOUD_INTERNAL_CONFIGURE_CONTEXT_H

#include "cloud/options.h"

#include <grpcpp/client_context.h>

namespace korvel {
namespace cloud {
namespace internal {

// Applies `GrpcSetupOption` and `GrpcCompressionAlgorithmOption` when set;
// a compression algorithm gRPC does not know is left out with a warning.
void ConfigureContext(grpc::ClientContext& context, Options const& opts);

// Applies `GrpcSetupPollOption` when set.
void ConfigurePollContext(grpc::ClientContext& context, Options const& opts);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CONFIGURE_CONTEXT_H
