// Builds the Projects stub stack of a connection: from the connection down
// to the wire, tracing (when on), logging (with the "rpc" component),
// metadata, authentication (when the strategy needs per-call work) and the
// default stub over one channel made by the strategy.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_STUB_FACTORY_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_STUB_FACTORY_H

#include <memory>

#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/options.h"
#include "cloud/resourcemanager/v3/internal/projects_stub.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

std::shared_ptr<ProjectsStub> CreateDefaultProjectsStub(
    std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
    Options const &options);

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_STUB_FACTORY_H
