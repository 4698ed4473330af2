// The Projects connection: the abstract base whose every operation fails
// with UNIMPLEMENTED "not implemented" until a subclass overrides it, and the
// factory that assembles the retrying connection over the stub stack.
//
// Each long-running method (create, update, move, delete, undelete) has
// three forms: await an operation already started, start only (selected by
// `StartOnlyTag`) and start and await.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CONNECTION_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_PROJECTS_CONNECTION_H

#include <memory>
#include <string>

#include "cloud/future.h"
#include "cloud/internal/stream_range.h"
#include "cloud/options.h"
#include "cloud/resourcemanager/v3/projects_options.h"
#include "cloud/start_only_tag.h"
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

  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  CreateProject(korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> CreateProject(
      StartOnlyTag,
      korvel::cloud::resourcemanager::v3::CreateProjectRequest const& request);
  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  CreateProject(
      korvel::cloud::resourcemanager::v3::CreateProjectRequest const& request);

  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  UpdateProject(korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> UpdateProject(
      StartOnlyTag,
      korvel::cloud::resourcemanager::v3::UpdateProjectRequest const& request);
  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  UpdateProject(
      korvel::cloud::resourcemanager::v3::UpdateProjectRequest const& request);

  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  MoveProject(korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> MoveProject(
      StartOnlyTag,
      korvel::cloud::resourcemanager::v3::MoveProjectRequest const& request);
  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  MoveProject(
      korvel::cloud::resourcemanager::v3::MoveProjectRequest const& request);

  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  DeleteProject(korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> DeleteProject(
      StartOnlyTag,
      korvel::cloud::resourcemanager::v3::DeleteProjectRequest const& request);
  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  DeleteProject(
      korvel::cloud::resourcemanager::v3::DeleteProjectRequest const& request);

  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  UndeleteProject(korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> UndeleteProject(
      StartOnlyTag,
      korvel::cloud::resourcemanager::v3::UndeleteProjectRequest const& request);
  virtual future<StatusOr<korvel::cloud::resourcemanager::v3::Project>>
  UndeleteProject(
      korvel::cloud::resourcemanager::v3::UndeleteProjectRequest const& request);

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
