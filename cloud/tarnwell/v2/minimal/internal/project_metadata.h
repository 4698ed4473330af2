// The project stub decorator that adds the client's identification and the
// per-call headers ("x-korv-user-project", "x-korv-quota-user",
// "x-server-timeout") to the context before the call.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_METADATA_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_METADATA_H

#include <memory>
#include <string>
#include <vector>

#include "cloud/tarnwell/v2/minimal/internal/project_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class ProjectMetadata : public ProjectRestStub {
 public:
  explicit ProjectMetadata(std::shared_ptr<ProjectRestStub> child);

  StatusOr<ListProjectsResponse> ListProjects(
      rest_internal::RestContext& context,
      ListProjectsRequest const& request) override;

 private:
  void SetMetadata(rest_internal::RestContext& context,
                   std::vector<std::string> const& params = {});

  std::shared_ptr<ProjectRestStub> child_;
  std::string api_client_header_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_METADATA_H
