#include "cloud/tarnwell/v2/minimal/internal/project_rest_connection_impl.h"

#include <utility>
#include <vector>

#include "cloud/internal/rest_retry_loop.h"
#include "cloud/tarnwell/v2/minimal/internal/project_options.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

ProjectRestConnectionImpl::ProjectRestConnectionImpl(
    std::shared_ptr<ProjectRestStub> stub, Options options)
    : stub_(std::move(stub)),
      options_(internal::MergeOptions(std::move(options),
                                      ProjectConnection::options())) {}

ItemStream<Project> ProjectRestConnectionImpl::ListProjects(
    ListProjectsRequest const& request) {
  auto current = internal::SaveCurrentOptions();
  auto idempotency =
      CallIdempotencyPolicy<ProjectIdempotencyPolicyOption>(*current)
          ->ListProjects(request);
  auto retry =
      CallRetryPolicy<ProjectRetryTraits, ProjectRetryPolicyOption>(*current);
  auto backoff = CallBackoffPolicy<ProjectBackoffPolicyOption>(*current);
  return MakeRestListStream<Project, ListProjectsResponse>(
      std::move(current), request, std::move(retry), std::move(backoff),
      idempotency,
      [stub = stub_](rest_internal::RestContext& context,
                     ListProjectsRequest const& r) {
        return stub->ListProjects(context, r);
      },
      [](ListProjectsResponse r) { return std::move(r.projects); },
      "ListProjects");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
