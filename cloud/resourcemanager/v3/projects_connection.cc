#include "cloud/resourcemanager/v3/projects_connection.h"

#include <utility>

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/resourcemanager/v3/internal/projects_connection_impl.h"
#include "cloud/resourcemanager/v3/internal/projects_option_defaults.h"
#include "cloud/resourcemanager/v3/internal/projects_stub_factory.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3 {

namespace rm = ::korvel::cloud::resourcemanager::v3;

namespace {
Status NotImplemented() {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

template <typename T>
StreamRange<T> ErrorRange() {
  internal::OptionsSpan span(Options{});
  return internal::MakeStreamRange<T>(
      []() -> std::variant<Status, T> { return NotImplemented(); });
}
}  // namespace

ProjectsConnection::~ProjectsConnection() = default;

StatusOr<rm::Project> ProjectsConnection::GetProject(
    rm::GetProjectRequest const&) {
  return NotImplemented();
}

StreamRange<rm::Project> ProjectsConnection::ListProjects(
    rm::ListProjectsRequest) {
  return ErrorRange<rm::Project>();
}

StreamRange<rm::Project> ProjectsConnection::SearchProjects(
    rm::SearchProjectsRequest) {
  return ErrorRange<rm::Project>();
}

future<StatusOr<rm::Project>> ProjectsConnection::CreateProject(
    korvel::longrunning::Operation const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

StatusOr<korvel::longrunning::Operation> ProjectsConnection::CreateProject(
    StartOnlyTag, rm::CreateProjectRequest const&) {
  return NotImplemented();
}

future<StatusOr<rm::Project>> ProjectsConnection::CreateProject(
    rm::CreateProjectRequest const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

future<StatusOr<rm::Project>> ProjectsConnection::UpdateProject(
    korvel::longrunning::Operation const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

StatusOr<korvel::longrunning::Operation> ProjectsConnection::UpdateProject(
    StartOnlyTag, rm::UpdateProjectRequest const&) {
  return NotImplemented();
}

future<StatusOr<rm::Project>> ProjectsConnection::UpdateProject(
    rm::UpdateProjectRequest const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

future<StatusOr<rm::Project>> ProjectsConnection::MoveProject(
    korvel::longrunning::Operation const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

StatusOr<korvel::longrunning::Operation> ProjectsConnection::MoveProject(
    StartOnlyTag, rm::MoveProjectRequest const&) {
  return NotImplemented();
}

future<StatusOr<rm::Project>> ProjectsConnection::MoveProject(
    rm::MoveProjectRequest const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

future<StatusOr<rm::Project>> ProjectsConnection::DeleteProject(
    korvel::longrunning::Operation const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

StatusOr<korvel::longrunning::Operation> ProjectsConnection::DeleteProject(
    StartOnlyTag, rm::DeleteProjectRequest const&) {
  return NotImplemented();
}

future<StatusOr<rm::Project>> ProjectsConnection::DeleteProject(
    rm::DeleteProjectRequest const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

future<StatusOr<rm::Project>> ProjectsConnection::UndeleteProject(
    korvel::longrunning::Operation const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

StatusOr<korvel::longrunning::Operation> ProjectsConnection::UndeleteProject(
    StartOnlyTag, rm::UndeleteProjectRequest const&) {
  return NotImplemented();
}

future<StatusOr<rm::Project>> ProjectsConnection::UndeleteProject(
    rm::UndeleteProjectRequest const&) {
  return make_ready_future(StatusOr<rm::Project>(NotImplemented()));
}

StatusOr<korvel::iam::v1::Policy> ProjectsConnection::GetIamPolicy(
    korvel::iam::v1::GetIamPolicyRequest const&) {
  return NotImplemented();
}

StatusOr<korvel::iam::v1::Policy> ProjectsConnection::SetIamPolicy(
    korvel::iam::v1::SetIamPolicyRequest const&) {
  return NotImplemented();
}

StatusOr<korvel::iam::v1::TestIamPermissionsResponse>
ProjectsConnection::TestIamPermissions(
    korvel::iam::v1::TestIamPermissionsRequest const&) {
  return NotImplemented();
}

StatusOr<korvel::longrunning::Operation> ProjectsConnection::GetOperation(
    korvel::longrunning::GetOperationRequest const&) {
  return NotImplemented();
}

std::shared_ptr<ProjectsConnection> MakeProjectsConnection(
    std::string const& location, Options options) {
  internal::CheckExpectedOptions(
      OptionList<EndpointOption, UserAgentProductsOption,
                 LoggingComponentsOption, UserProjectOption, AuthorityOption,
                 CustomHeadersOption, GrpcCredentialOption,
                 GrpcCompressionAlgorithmOption, GrpcNumChannelsOption,
                 GrpcChannelArgumentsOption, GrpcChannelArgumentsNativeOption,
                 GrpcTracingOptionsOption, GrpcBackgroundThreadPoolSizeOption,
                 GrpcCompletionQueueOption,
                 GrpcBackgroundThreadsFactoryOption, AccessTokenLifetimeOption,
                 CARootsFilePathOption, DelegatesOption, ScopesOption,
                 UnifiedCredentialsOption,
                 experimental::ClientSslCertificateOption,
                 experimental::CAInMemoryOption>{},
      ProjectsPolicyOptionList{}, options, "MakeProjectsConnection");
  options = resourcemanager_v3_internal::ProjectsDefaultOptions(
      location, std::move(options));
  auto background = internal::MakeBackgroundThreadsFactory(options)();
  auto auth = internal::CreateAuthenticationStrategy(background->cq(), options);
  auto stub = resourcemanager_v3_internal::CreateDefaultProjectsStub(
      std::move(auth), options);
  return resourcemanager_v3_internal::MakeProjectsConnectionFromParts(
      std::move(background), std::move(stub), std::move(options));
}

std::shared_ptr<ProjectsConnection> MakeProjectsConnection(Options options) {
  return MakeProjectsConnection(std::string{}, std::move(options));
}

}  // namespace resourcemanager_v3
}  // namespace cloud
}  // namespace korvel
