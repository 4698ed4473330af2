/*
 * Passes each stub call through internal::LogWrapper on its way to the child stub. Every method
 * gives the wrapper a lambda that makes the same call on child_, followed by the call's arguments,
 * the method's name and the shared tracing_options_. The wrapper's result is returned as it is, so
 * this layer adds no retries and keeps no state between calls. Asynchronous methods hand over
 * ownership of their context and options, while blocking ones lend theirs for the length of the
 * call.
 */
#include "cloud/serviceusage/v1/internal/service_usage_logging_decorator.h"

#include <utility>

#include "cloud/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

// Starts the operation without blocking. The future yields the lro::Operation that the service
// answers with, not the final EnableServiceResponse.
future<StatusOr<lro::Operation>> ServiceUsageLogging::AsyncEnableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::EnableServiceRequest const &request) {
  // __func__ is read here, outside the lambda, so the wrapper gets "AsyncEnableService". Inside
  // the lambda it would name the lambda's call operator.
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             su::EnableServiceRequest const &request) {
        // The lambda's parameters shadow the method's own, which have been moved from by now.
        // Moving them again passes ownership of the context and options on to the child.
        return child_->AsyncEnableService(cq, std::move(context),
                                          std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// Takes the options by value, unlike GetService. The wrapper and the lambda work on this method's
// copy, which lives until the blocking call returns.
StatusOr<lro::Operation> ServiceUsageLogging::EnableService(
    grpc::ClientContext &context, Options options,
    su::EnableServiceRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             su::EnableServiceRequest const &request) {
        return child_->EnableService(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// The completion queue is passed by reference all the way down and is not owned here, whereas the
// context and options are shared pointers that are moved along.
future<StatusOr<lro::Operation>> ServiceUsageLogging::AsyncDisableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::DisableServiceRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             su::DisableServiceRequest const &request) {
        return child_->AsyncDisableService(cq, std::move(context),
                                           std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// The blocking start of a disable. A success means that the service returned an operation, which
// may still be running.
StatusOr<lro::Operation> ServiceUsageLogging::DisableService(
    grpc::ClientContext &context, Options options,
    su::DisableServiceRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             su::DisableServiceRequest const &request) {
        return child_->DisableService(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Context, options and request are all references to the caller's objects, so this method itself
// copies nothing.
StatusOr<su::Service> ServiceUsageLogging::GetService(
    grpc::ClientContext &context, Options const &options,
    su::GetServiceRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             su::GetServiceRequest const &request) {
        return child_->GetService(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// One call fetches one page, since the result is a response message and not a range. A walk of
// three pages in which one page is retried once passes through here four times.
StatusOr<su::ListServicesResponse> ServiceUsageLogging::ListServices(
    grpc::ClientContext &context, Options const &options,
    su::ListServicesRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             su::ListServicesRequest const &request) {
        return child_->ListServices(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// One request covers the whole batch and gives one operation, so the wrapper sees a single call
// however many services are named.
future<StatusOr<lro::Operation>> ServiceUsageLogging::AsyncBatchEnableServices(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::BatchEnableServicesRequest const &request) {
  return internal::LogWrapper(
      [this](CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
             std::shared_ptr<Options const> options,
             su::BatchEnableServicesRequest const &request) {
        return child_->AsyncBatchEnableServices(cq, std::move(context),
                                                std::move(options), request);
      },
      cq, std::move(context), std::move(options), request, __func__,
      tracing_options_);
}

// As in the other blocking starts, the options are this method's own copy and reach the child
// through the lambda's const reference.
StatusOr<lro::Operation> ServiceUsageLogging::BatchEnableServices(
    grpc::ClientContext &context, Options options,
    su::BatchEnableServicesRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             su::BatchEnableServicesRequest const &request) {
        return child_->BatchEnableServices(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Answers in one response with no page token to follow, unlike the two list calls.
StatusOr<su::BatchGetServicesResponse> ServiceUsageLogging::BatchGetServices(
    grpc::ClientContext &context, Options const &options,
    su::BatchGetServicesRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             su::BatchGetServicesRequest const &request) {
        return child_->BatchGetServices(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Fetches a single page. Following the next page token is left to the caller, and each further
// page comes through as a separate call with its own context.
StatusOr<lro::ListOperationsResponse> ServiceUsageLogging::ListOperations(
    grpc::ClientContext &context, Options const &options,
    lro::ListOperationsRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             lro::ListOperationsRequest const &request) {
        return child_->ListOperations(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Reads the state of an operation once and returns it, done or not. Any repeated polling happens
// above this layer.
StatusOr<lro::Operation> ServiceUsageLogging::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  return internal::LogWrapper(
      [this](grpc::ClientContext &context, Options const &options,
             lro::GetOperationRequest const &request) {
        return child_->GetOperation(context, options, request);
      },
      context, options, request, __func__, tracing_options_);
}

// Makes the same query as GetOperation through the completion queue. The two methods pass
// different names from __func__, so the wrapper can tell them apart.
future<StatusOr<lro::Operation>> ServiceUsageLogging::AsyncGetOperation(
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

// The one method here whose result is a plain Status, as a cancellation has no payload. The
// lambda's return type follows the child's, so the call to the wrapper keeps the same shape as the
// others.
future<Status> ServiceUsageLogging::AsyncCancelOperation(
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

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
