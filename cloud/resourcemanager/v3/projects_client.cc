#include "cloud/resourcemanager/v3/projects_client.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace resourcemanager_v3 {

namespace rm = ::korvel::cloud::resourcemanager::v3;

ProjectsClient::ProjectsClient(std::shared_ptr<ProjectsConnection> connection,
                               Options opts)
    : connection_(std::move(connection)),
      options_(internal::MergeOptions(std::move(opts),
                                      connection_->options())) {}

StreamRange<rm::Project> ProjectsClient::ListProjects(
    std::string const& parent, Options opts) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(opts), options_));
  rm::ListProjectsRequest request;
  request.set_parent(parent);
  return connection_->ListProjects(request);
}

StreamRange<rm::Project> ProjectsClient::SearchProjects(
    std::string const& query, Options opts) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(opts), options_));
  rm::SearchProjectsRequest request;
  request.set_query(query);
  return connection_->SearchProjects(request);
}

}  // namespace resourcemanager_v3
}  // namespace cloud
}  // namespace korvel
