// Builds the storage read stub stack of one connection.
#ifndef KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STUB_FACTORY_H
#define KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STUB_FACTORY_H

#include <memory>

#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/options.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {

// One channel to `EndpointOption` made by `auth` with the channel arguments
// of `options`; then, from the inside out: the authentication layer (when
// the strategy configures calls), the metadata layer, the logging layer
// (component "rpc"; each stream read too with "rpc-streams") and the
// tracing layer (when tracing is on). Channel arguments that cannot be made
// (an unusable proxy) fail every call with the reason.
std::shared_ptr<TarnwellReadStub> CreateDefaultTarnwellReadStub(
    std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
    Options const& options);

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_STORAGE_V1_INTERNAL_TARNWELL_READ_STUB_FACTORY_H
