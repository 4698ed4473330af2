// Builds the Service Usage stub stack of a connection: from the connection
// down to the wire, tracing (when on), logging (with the "rpc" component),
// metadata, authentication (when the strategy needs per-call work) and the
// default stub over one channel made by the strategy.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_STUB_FACTORY_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_STUB_FACTORY_H

#include <memory>

#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/options.h"
#include "cloud/serviceusage/v1/internal/service_usage_stub.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

std::shared_ptr<ServiceUsageStub> CreateDefaultServiceUsageStub(
    std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
    Options const &options);

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_STUB_FACTORY_H
