// Builds the job stub chain: the default stub over the REST transport, the
// metadata decorator over it and, when the "rpc" logging component is
// enabled, the logging decorator on top.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_STUB_FACTORY_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_STUB_FACTORY_H

#include <memory>

#include "cloud/internal/rest_client.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The chain over the transport for the options' endpoint. Options without
// credentials get the application-default credentials.
std::shared_ptr<TarnwellJobRestStub> CreateDefaultTarnwellJobRestStub(
    Options const& options);

// The decorators of the chain stacked over the given client.
std::shared_ptr<TarnwellJobRestStub> CreateTarnwellJobRestStub(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_STUB_FACTORY_H
