#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub_factory.h"

#include "cloud/tarnwell/v2/minimal/internal/project_logging.h"
#include "cloud/tarnwell/v2/minimal/internal/project_metadata.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_chain.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::shared_ptr<ProjectRestStub> CreateDefaultProjectRestStub(
    Options const& options) {
  auto opts = WithDefaultCredentials(options);
  auto client = MakeDefaultRestClient(opts, __func__);
  return CreateProjectRestStub(opts, std::move(client));
}

std::shared_ptr<ProjectRestStub> CreateProjectRestStub(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client) {
  return MakeRestStubChain<ProjectRestStub, DefaultProjectRestStub, ProjectMetadata,
                           ProjectLogging>(options, std::move(rest_client));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
