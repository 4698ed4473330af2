/*
 * Decorates a project stub: a listing first gets its headers through SetMetadata and then goes to
 * the child with the same context. The identification header is computed once, at construction,
 * and reused for each call.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_metadata.h"

#include "cloud/internal/api_client_header.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

ProjectMetadata::ProjectMetadata(std::shared_ptr<ProjectRestStub> child)
    : child_(std::move(child)),
      api_client_header_(internal::HandCraftedLibClientHeader()) {}

StatusOr<ListProjectsResponse> ProjectMetadata::ListProjects(
    rest_internal::RestContext& context, ListProjectsRequest const& request) {
  // Must come before the child call, which is handed this context. No params are given, so the
  // default empty list applies.
  SetMetadata(context);
  return child_->ListProjects(context, request);
}

void ProjectMetadata::SetMetadata(rest_internal::RestContext& context,
                                  std::vector<std::string> const& params) {
  AddMetadataHeaders(context, api_client_header_, params);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
