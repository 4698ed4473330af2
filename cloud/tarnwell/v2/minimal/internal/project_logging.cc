/*
 * Decorates a project stub so that each listing reaches the child through LogWrapper, together
 * with the names and tracing options used for logging.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_logging.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

ProjectLogging::ProjectLogging(std::shared_ptr<ProjectRestStub> child,
                               TracingOptions tracing_options,
                               std::set<std::string> components)
    : child_(std::move(child)),
      tracing_options_(std::move(tracing_options)),
      components_(std::move(components)) {}

StatusOr<ListProjectsResponse> ProjectLogging::ListProjects(
    rest_internal::RestContext& context, ListProjectsRequest const& request) {
  // The lambda's parameters shadow the outer ones, so the child receives the context and request
  // that LogWrapper passes in. The type names are plain text and must be changed by hand when a
  // type is renamed.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             ListProjectsRequest const& request) {
        return child_->ListProjects(context, request);
      },
      context, request, "ListProjects",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListProjectsRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListProjectsResponse",
      tracing_options_);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
