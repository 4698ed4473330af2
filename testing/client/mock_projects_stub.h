// A gMock double of the Projects stub, for connection tests that script
// each stub call.
#ifndef KORVEL_TESTING_CLIENT_MOCK_PROJECTS_STUB_H
#define KORVEL_TESTING_CLIENT_MOCK_PROJECTS_STUB_H

#include <gmock/gmock.h>

#include "cloud/resourcemanager/v3/internal/projects_stub.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

// The signatures come in three shapes. Plain blocking calls take the context by reference and
// Options by const reference; blocking calls that start an operation take Options by value;
// asynchronous calls take a queue with shared pointers to the context and options. A new method
// has to follow the stub's own shape exactly, or override rejects it.
class MockProjectsStub : public ProjectsStub {
 public:
  MOCK_METHOD(StatusOr<rm::Project>, GetProject,
              (grpc::ClientContext&, Options const&,
               rm::GetProjectRequest const&),
              (override));
  // Each call yields one response, so a test that reads several pages has to script one return for
  // each page.
  MOCK_METHOD(StatusOr<rm::ListProjectsResponse>, ListProjects,
              (grpc::ClientContext&, Options const&,
               rm::ListProjectsRequest const&),
              (override));
  MOCK_METHOD(StatusOr<rm::SearchProjectsResponse>, SearchProjects,
              (grpc::ClientContext&, Options const&,
               rm::SearchProjectsRequest const&),
              (override));
  // The result is a future, so a test can return one that is already satisfied, or keep the
  // promise and complete the call later. The shared context and options can outlive the caller's
  // stack frame.
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncCreateProject,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, rm::CreateProjectRequest const&),
              (override));
  // A mock of its own, not a wrapper for the asynchronous form: an expectation on
  // AsyncCreateProject is not met by a call here. The same holds for the other pairs below.
  MOCK_METHOD(StatusOr<lro::Operation>, CreateProject,
              (grpc::ClientContext&, Options, rm::CreateProjectRequest const&),
              (override));
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncUpdateProject,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, rm::UpdateProjectRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::Operation>, UpdateProject,
              (grpc::ClientContext&, Options, rm::UpdateProjectRequest const&),
              (override));
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncMoveProject,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, rm::MoveProjectRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::Operation>, MoveProject,
              (grpc::ClientContext&, Options, rm::MoveProjectRequest const&),
              (override));
  // Yields an operation rather than a bare status, so a successful reply means the request was
  // accepted; the operation itself says whether it is done.
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncDeleteProject,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, rm::DeleteProjectRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::Operation>, DeleteProject,
              (grpc::ClientContext&, Options, rm::DeleteProjectRequest const&),
              (override));
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncUndeleteProject,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>,
               rm::UndeleteProjectRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::Operation>, UndeleteProject,
              (grpc::ClientContext&, Options,
               rm::UndeleteProjectRequest const&),
              (override));
  MOCK_METHOD(StatusOr<iam::Policy>, GetIamPolicy,
              (grpc::ClientContext&, Options const&,
               iam::GetIamPolicyRequest const&),
              (override));
  // Returns a policy as GetIamPolicy does, so a script must supply the policy the caller is to see
  // after the write.
  MOCK_METHOD(StatusOr<iam::Policy>, SetIamPolicy,
              (grpc::ClientContext&, Options const&,
               iam::SetIamPolicyRequest const&),
              (override));
  MOCK_METHOD(StatusOr<iam::TestIamPermissionsResponse>, TestIamPermissions,
              (grpc::ClientContext&, Options const&,
               iam::TestIamPermissionsRequest const&),
              (override));
  MOCK_METHOD(StatusOr<lro::Operation>, GetOperation,
              (grpc::ClientContext&, Options const&,
               lro::GetOperationRequest const&),
              (override));
  // To play out a polling loop, script the replies in order, for example an operation that is not
  // done followed by one that is.
  MOCK_METHOD(future<StatusOr<lro::Operation>>, AsyncGetOperation,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>, lro::GetOperationRequest const&),
              (override));
  // Resolves to a plain Status with no operation in it, so a test that needs the state after a
  // cancel has to script a later poll as well.
  MOCK_METHOD(future<Status>, AsyncCancelOperation,
              (CompletionQueue&, std::shared_ptr<grpc::ClientContext>,
               std::shared_ptr<Options const>,
               lro::CancelOperationRequest const&),
              (override));
};

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_MOCK_PROJECTS_STUB_H
