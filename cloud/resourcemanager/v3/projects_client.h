// The Projects client facade: the two paged operations the driver uses.
// Its options are merged over the connection's; a call's own options are
// merged over those and stay in force for every page the range loads.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CLIENT_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CLIENT_H

#include <memory>
#include <string>

#include "cloud/resourcemanager/v3/projects_connection.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3 {

class ProjectsClient {
 public:
  explicit ProjectsClient(std::shared_ptr<ProjectsConnection> connection,
                          Options opts = {});

  StreamRange<korvel::cloud::resourcemanager::v3::Project> ListProjects(
      std::string const& parent, Options opts = {});
  StreamRange<korvel::cloud::resourcemanager::v3::Project> SearchProjects(
      std::string const& query, Options opts = {});

 private:
  std::shared_ptr<ProjectsConnection> connection_;
  Options options_;
};

}  // namespace resourcemanager_v3
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CLIENT_H
