/*
 * Forwards listings to a connection while the call's options, merged with the client's, are
 * installed as the current options.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_client.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// options_ reads connection_ because the parameter has been moved from, so connection_ must be
// declared first.
ProjectClient::ProjectClient(std::shared_ptr<ProjectConnection> connection,
                             Options options)
    : connection_(std::move(connection)),
      options_(
          internal::MergeOptions(std::move(options), connection_->options())) {}

ItemStream<Project> ProjectClient::ListProjects(
    ListProjectsRequest const& request, Options options) {
  // The connection takes its settings from the current options, so the span must be alive during
  // the call below.
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->ListProjects(request);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
