#include "cloud/resourcemanager/v3/internal/projects_connection_impl.h"

#include <utility>
#include <vector>

#include "cloud/internal/grpc_connection_helpers.h"
#include "cloud/internal/grpc_retry_loop.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/resourcemanager/v3/internal/projects_tracing_connection.h"
#include "cloud/resourcemanager/v3/projects_options.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

using ::korvel::cloud::resourcemanager_v3::ProjectsBackoffPolicyOption;
using ::korvel::cloud::resourcemanager_v3::
    ProjectsConnectionIdempotencyPolicyOption;
using ::korvel::cloud::resourcemanager_v3::ProjectsRetryPolicyOption;

namespace {

std::unique_ptr<RetryPolicy> RetryFrom(Options const& options) {
  return options.get<ProjectsRetryPolicyOption>()->clone();
}
std::unique_ptr<internal::BackoffPolicy> BackoffFrom(Options const& options) {
  return options.get<ProjectsBackoffPolicyOption>()->clone();
}
auto IdempotencyFrom(Options const& options) {
  return options.get<ProjectsConnectionIdempotencyPolicyOption>()->clone();
}

// Runs one unary stub call under the call's policies.
template <typename Request, typename Call>
auto Unary(Options const& options, Idempotency idempotency, Call call,
           Request const& request, char const* location) {
  return internal::GrpcRetryLoop(RetryFrom(options), BackoffFrom(options),
                                 idempotency, std::move(call), options,
                                 request, location);
}

// A range over a paged call; each page gets fresh policy clones.
template <typename Request, typename Response, typename Call>
StreamRange<rm::Project> PagedProjects(std::shared_ptr<Options const> options,
                                       Request request,
                                       Idempotency idempotency, Call call,
                                       char const* location) {
  auto retry = RetryFrom(*options);
  auto backoff = BackoffFrom(*options);
  return internal::MakeGrpcPagedRange<rm::Project, Request, Response>(
      std::move(options), std::move(request), std::move(retry),
      std::move(backoff), idempotency, std::move(call),
      [](Response response) {
        return internal::MoveOut(*response.mutable_projects());
      },
      location);
}

}  // namespace

ProjectsConnectionImpl::ProjectsConnectionImpl(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<ProjectsStub> stub, Options options)
    : background_(std::move(background)),
      stub_(std::move(stub)),
      options_(internal::MergeOptions(
          std::move(options), ProjectsConnection::options())) {}

ProjectsConnectionImpl::~ProjectsConnectionImpl() {
  // The stub goes first; the background threads are joined after it.
  stub_.reset();
}

std::shared_ptr<Options const> ProjectsConnectionImpl::CallOptions() const {
  return internal::CallOptionsOver<ProjectsRetryPolicyOption,
                                   ProjectsBackoffPolicyOption,
                                   ProjectsConnectionIdempotencyPolicyOption>(
      options_);
}

StatusOr<rm::Project> ProjectsConnectionImpl::GetProject(
    rm::GetProjectRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->GetProject(request),
      [stub](grpc::ClientContext& context, Options const& options,
             rm::GetProjectRequest const& r) {
        return stub->GetProject(context, options, r);
      },
      request, "GetProject");
}

StreamRange<rm::Project> ProjectsConnectionImpl::ListProjects(
    rm::ListProjectsRequest request) {
  auto current = CallOptions();
  auto idempotency = IdempotencyFrom(*current)->ListProjects(request);
  auto stub = stub_;
  return PagedProjects<rm::ListProjectsRequest, rm::ListProjectsResponse>(
      current, std::move(request), idempotency,
      [stub](grpc::ClientContext& context, Options const& options,
             rm::ListProjectsRequest const& r) {
        return stub->ListProjects(context, options, r);
      },
      "ListProjects");
}

StreamRange<rm::Project> ProjectsConnectionImpl::SearchProjects(
    rm::SearchProjectsRequest request) {
  auto current = CallOptions();
  auto idempotency = IdempotencyFrom(*current)->SearchProjects(request);
  auto stub = stub_;
  return PagedProjects<rm::SearchProjectsRequest, rm::SearchProjectsResponse>(
      current, std::move(request), idempotency,
      [stub](grpc::ClientContext& context, Options const& options,
             rm::SearchProjectsRequest const& r) {
        return stub->SearchProjects(context, options, r);
      },
      "SearchProjects");
}

StatusOr<iam::Policy> ProjectsConnectionImpl::GetIamPolicy(
    iam::GetIamPolicyRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->GetIamPolicy(request),
      [stub](grpc::ClientContext& context, Options const& options,
             iam::GetIamPolicyRequest const& r) {
        return stub->GetIamPolicy(context, options, r);
      },
      request, "GetIamPolicy");
}

StatusOr<iam::Policy> ProjectsConnectionImpl::SetIamPolicy(
    iam::SetIamPolicyRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->SetIamPolicy(request),
      [stub](grpc::ClientContext& context, Options const& options,
             iam::SetIamPolicyRequest const& r) {
        return stub->SetIamPolicy(context, options, r);
      },
      request, "SetIamPolicy");
}

StatusOr<iam::TestIamPermissionsResponse>
ProjectsConnectionImpl::TestIamPermissions(
    iam::TestIamPermissionsRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->TestIamPermissions(request),
      [stub](grpc::ClientContext& context, Options const& options,
             iam::TestIamPermissionsRequest const& r) {
        return stub->TestIamPermissions(context, options, r);
      },
      request, "TestIamPermissions");
}

StatusOr<lro::Operation> ProjectsConnectionImpl::GetOperation(
    lro::GetOperationRequest const& request) {
  auto current = CallOptions();
  auto stub = stub_;
  return Unary(
      *current, IdempotencyFrom(*current)->GetOperation(request),
      [stub](grpc::ClientContext& context, Options const& options,
             lro::GetOperationRequest const& r) {
        return stub->GetOperation(context, options, r);
      },
      request, "GetOperation");
}

std::shared_ptr<resourcemanager_v3::ProjectsConnection>
MakeProjectsConnectionFromParts(std::unique_ptr<BackgroundThreads> background,
                                std::shared_ptr<ProjectsStub> stub,
                                Options options) {
  auto impl = std::make_shared<ProjectsConnectionImpl>(
      std::move(background), std::move(stub), std::move(options));
  if (!internal::TracingEnabled(impl->options())) return impl;
  return std::make_shared<ProjectsTracingConnection>(std::move(impl));
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
