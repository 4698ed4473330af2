// The stubs of the project family: one HTTP exchange per call. The default
// stub builds the request, sends it through the REST transport and reads the
// answer; the metadata and logging decorators stack on it.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REST_STUB_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REST_STUB_H

#include <memory>

#include "cloud/internal/rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/project_request.h"
#include "cloud/tarnwell/v2/minimal/internal/project_response.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class ProjectRestStub {
 public:
  virtual ~ProjectRestStub() = default;
  virtual StatusOr<ListProjectsResponse> ListProjects(
      rest_internal::RestContext& context,
      ListProjectsRequest const& request) = 0;
};

class DefaultProjectRestStub : public ProjectRestStub {
 public:
  explicit DefaultProjectRestStub(
      std::unique_ptr<rest_internal::RestClient> rest_client)
      : rest_client_(std::move(rest_client)) {}

  StatusOr<ListProjectsResponse> ListProjects(
      rest_internal::RestContext& context,
      ListProjectsRequest const& request) override;

 private:
  std::unique_ptr<rest_internal::RestClient> rest_client_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_PROJECT_REST_STUB_H
