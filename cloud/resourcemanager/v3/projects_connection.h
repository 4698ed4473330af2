// The Projects connection: the abstract base whose every operation fails
// with UNIMPLEMENTED "not implemented" until a subclass overrides it, and the
// factory that assembles the retrying connection over the stub stack.
//
// The long-running operations (create, update, move, delete, undelete) are
// not offered yet.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CONNECTION_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CONNECTION_H

#include <memory>
#include <string>

#include "cloud/internal/stream_range.h"
#include "cloud/options.h"
#include "cloud/resourcemanager/v3/projects_options.h"
#include "cloud/status_or.h"
#include "korvel/cloud/resourcemanager/v3/projects.pb.h"
#include "korvel/iam/v1/iam_policy.pb.h"
#include "korvel/iam/v1/policy.pb.h"
#include "korvel/longrunning/operations.pb.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3 {

class ProjectsConnection {
 public:
  virtual ~ProjectsConnection() = 0;

  virtual Options options() { return Options{}; }

  virtual StatusOr<korvel::cloud::resourcemanager::v3::Project> GetProject(
      korvel::cloud::resourcemanager::v3::GetProjectRequest const& request);

  virtual StreamRange<korvel::cloud::resourcemanager::v3::Project>
  ListProjects(korvel::cloud::resourcemanager::v3::ListProjectsRequest request);

  virtual StreamRange<korvel::cloud::resourcemanager::v3::Project>
  SearchProjects(
      korvel::cloud::resourcemanager::v3::SearchProjectsRequest request);

  virtual StatusOr<korvel::iam::v1::Policy> GetIamPolicy(
      korvel::iam::v1::GetIamPolicyRequest const& request);

  virtual StatusOr<korvel::iam::v1::Policy> SetIamPolicy(
      korvel::iam::v1::SetIamPolicyRequest const& request);

  virtual StatusOr<korvel::iam::v1::TestIamPermissionsResponse>
  TestIamPermissions(korvel::iam::v1::TestIamPermissionsRequest const& request);

  virtual StatusOr<korvel::longrunning::Operation> GetOperation(
      korvel::longrunning::GetOperationRequest const& request);
};

// The connection the driver uses; `location` prefixes the default host
// ("<location>-"); an empty one adds nothing. Never fails: problems show up
// as the status of the first call.
std::shared_ptr<ProjectsConnection> MakeProjectsConnection(
    std::string const& location, Options options = {});
std::shared_ptr<ProjectsConnection> MakeProjectsConnection(
    Options options = {});

}  // namespace resourcemanager_v3
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CONNECTION_H
