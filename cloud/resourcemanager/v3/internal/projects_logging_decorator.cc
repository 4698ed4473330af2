/*
 * Passes each Projects call on to `child_` through `internal::LogWrapper`. A method wraps the
 * child call in a lambda and hands it over with the call's arguments, the method's name and
 * `tracing_options_`; any logging is left to the wrapper. Blocking calls pass a context and
 * options by reference, while asynchronous ones add a completion queue and share ownership of
 * both. No method retries, polls or looks at a status itself, so one call here stands for one
 * attempt.
 */
#include "cloud/resourcemanager/v3/internal/projects_logging_decorator.h"

#include "cloud/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace iam = ::korvel::iam::v1;
namespace lro = ::korvel::longrunning;

// The other blocking methods follow this shape. The lambda's parameters hide the outer ones of the
// same name, so the child gets the arguments that LogWrapper passes to the lambda. Only `this` is
// captured, to reach `child_`.
StatusOr<rm::Project> ProjectsLogging::GetProject(
    grpc::ClientContext &context, Options const &options,
    rm::GetProjectRequest const &request) {
  // `__func__` is evaluated in the method's own body and so gives "GetProject". Moved into the
  // lambda it would name the lambda's call operator, and the calls could no longer be told apart
  // by name.
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::GetProjectRequest const &request) {
        return child_->GetProject(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Returns a single response message and does not loop over page tokens. A caller that reads a
// listing of three pages comes through here three times, and each page is wrapped as a call of its
// own.
StatusOr<rm::ListProjectsResponse> ProjectsLogging::ListProjects(
    grpc::ClientContext &context, Options const &options,
    rm::ListProjectsRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::ListProjectsRequest const &request) {
        return child_->ListProjects(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Handles one page per call, like ListProjects. The two have different request and response types,
// so the lambda has to be written out again with its own.
StatusOr<rm::SearchProjectsResponse> ProjectsLogging::SearchProjects(
    grpc::ClientContext &context, Options const &options,
    rm::SearchProjectsRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::SearchProjectsRequest const &request) {
        return child_->SearchProjects(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// The other asynchronous methods follow this shape. The future holds an Operation and not a
// project: when it is ready, the start request has been answered, but the creation itself may
// still be running.
future<StatusOr<lro::Operation>> ProjectsLogging::AsyncCreateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::CreateProjectRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             rm::CreateProjectRequest const &request) {
        // `context` and `options` are the lambda's own shared pointers, so moving them hands its
        // share of the ownership to the child call. `cq` and `request` are references and are
        // passed as they are.
        return child_->AsyncCreateProject(cq, std::move(context),
                                          std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// Takes `options` by value, unlike GetProject. The lambda still receives a reference, which stays
// valid because this copy lives until the method returns. The returned Operation may not be done
// yet, and nothing here waits for it.
StatusOr<lro::Operation> ProjectsLogging::CreateProject(
    grpc::ClientContext &context, Options options,
    rm::CreateProjectRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::CreateProjectRequest const &request) {
        return child_->CreateProject(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// `__func__` gives "AsyncUpdateProject" here and "UpdateProject" in the blocking form, so the name
// passed to LogWrapper shows which of the two was used.
future<StatusOr<lro::Operation>> ProjectsLogging::AsyncUpdateProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UpdateProjectRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             rm::UpdateProjectRequest const &request) {
        return child_->AsyncUpdateProject(cq, std::move(context),
                                          std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// An error from the child is simply the lambda's result. It goes back to LogWrapper, and this
// method returns what the wrapper returns without examining it.
StatusOr<lro::Operation> ProjectsLogging::UpdateProject(
    grpc::ClientContext &context, Options options,
    rm::UpdateProjectRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::UpdateProjectRequest const &request) {
        return child_->UpdateProject(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// The extra `cq` argument, and shared pointers in place of references, set this LogWrapper call
// apart from the blocking one. The lambda's parameter list has to match the arguments listed after
// it, so a change to one needs the same change in the other.
future<StatusOr<lro::Operation>> ProjectsLogging::AsyncMoveProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::MoveProjectRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             rm::MoveProjectRequest const &request) {
        return child_->AsyncMoveProject(cq, std::move(context),
                                        std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// Blocks until the start request is answered, where AsyncMoveProject returns a future for the same
// kind of Operation.
StatusOr<lro::Operation> ProjectsLogging::MoveProject(
    grpc::ClientContext &context, Options options,
    rm::MoveProjectRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::MoveProjectRequest const &request) {
        return child_->MoveProject(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// The future may still be pending when this returns. The caller's `context` pointer has been moved
// along by then, so a caller that wants to use the context later needs to keep its own copy of the
// pointer.
future<StatusOr<lro::Operation>> ProjectsLogging::AsyncDeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::DeleteProjectRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             rm::DeleteProjectRequest const &request) {
        return child_->AsyncDeleteProject(cq, std::move(context),
                                          std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// DeleteProjectRequest and UndeleteProjectRequest are separate message types. Calling the wrong
// one of the two child methods after copying a block therefore fails to compile instead of sending
// the opposite request.
StatusOr<lro::Operation> ProjectsLogging::DeleteProject(
    grpc::ClientContext &context, Options options,
    rm::DeleteProjectRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::DeleteProjectRequest const &request) {
        return child_->DeleteProject(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Undelete is a long-running operation of its own with its own request; it does not cancel a
// delete that is in progress. AsyncCancelOperation is the call that asks for an operation to stop.
future<StatusOr<lro::Operation>> ProjectsLogging::AsyncUndeleteProject(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    rm::UndeleteProjectRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             rm::UndeleteProjectRequest const &request) {
        return child_->AsyncUndeleteProject(cq, std::move(context),
                                            std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

StatusOr<lro::Operation> ProjectsLogging::UndeleteProject(
    grpc::ClientContext &context, Options options,
    rm::UndeleteProjectRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             rm::UndeleteProjectRequest const &request) {
        return child_->UndeleteProject(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// The IAM methods take their messages from the `iam` namespace and not from `rm`, but are wrapped
// like GetProject. They return their result directly, with no Operation to follow.
StatusOr<iam::Policy> ProjectsLogging::GetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::GetIamPolicyRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             iam::GetIamPolicyRequest const &request) {
        return child_->GetIamPolicy(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// The request carries the new policy, so the whole policy is among the arguments handed to
// LogWrapper, together with `tracing_options_`.
StatusOr<iam::Policy> ProjectsLogging::SetIamPolicy(
    grpc::ClientContext &context, Options const &options,
    iam::SetIamPolicyRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             iam::SetIamPolicyRequest const &request) {
        return child_->SetIamPolicy(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// The answer is in the response, which lists the permissions held. A permission the caller lacks
// is left out of that list and is not reported as an error status.
StatusOr<iam::TestIamPermissionsResponse> ProjectsLogging::TestIamPermissions(
    grpc::ClientContext &context, Options const &options,
    iam::TestIamPermissionsRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             iam::TestIamPermissionsRequest const &request) {
        return child_->TestIamPermissions(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Reads the state of an operation once. An OK result means that the lookup worked; the Operation
// inside may still be running or may itself hold an error.
StatusOr<lro::Operation> ProjectsLogging::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             lro::GetOperationRequest const &request) {
        return child_->GetOperation(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Makes one lookup, like GetOperation, but without blocking. Waiting for an operation to finish
// takes repeated calls from above, and each of them is wrapped separately.
future<StatusOr<lro::Operation>> ProjectsLogging::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::GetOperationRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             lro::GetOperationRequest const &request) {
        return child_->AsyncGetOperation(cq, std::move(context),
                                         std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// Yields a plain Status, as there is no message to return. An OK status does not say that the
// operation has stopped; its state has to be read with GetOperation or AsyncGetOperation.
future<Status> ProjectsLogging::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::CancelOperationRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             lro::CancelOperationRequest const &request) {
        return child_->AsyncCancelOperation(cq, std::move(context),
                                            std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
