/*
 * Puts credentials on the client context of each Service Usage call and then passes the call to
 * the next stub. The blocking methods configure the caller's context in place and go on to the
 * child only if that worked. The asynchronous ones give the context to a shared helper, along with
 * a callback that starts the child's call on the configured context. Requests and options pass
 * through unchanged. The strategy and the child stub are the only state, and both are shared by
 * all calls.
 */
#include "cloud/serviceusage/v1/internal/service_usage_auth_decorator.h"

#include "cloud/internal/async_configured_call.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

// Ownership of the context moves into the helper and comes back to the callback as its argument,
// so the child's call has to use that pointer and not the original.
future<StatusOr<lro::Operation>> ServiceUsageAuth::AsyncEnableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::EnableServiceRequest const &request) {
  // This method may have returned by the time the callback runs. The lambda therefore owns all it
  // needs: copies of the queue, the child pointer and the request, and the moved options. It does
  // not capture this, so the decorator itself need not live that long.
  return internal::AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        // The lambda is mutable because it moves its options out and passes its queue as a
        // non-const reference. After one run the options are empty, so it is good for a single
        // call.
        return child->AsyncEnableService(cq, std::move(configured),
                                         std::move(options), request);
      });
}

// The context stays the caller's and must live until this returns, since both the strategy and the
// child work on it directly.
StatusOr<lro::Operation> ServiceUsageAuth::EnableService(
    grpc::ClientContext &context, Options options,
    su::EnableServiceRequest const &request) {
  // This has to come before the child's call, because gRPC reads credentials and metadata from the
  // context when the call starts.
  auto status = auth_->ConfigureContext(context);
  // The plain Status converts to the StatusOr return type, so the caller sees the strategy's error
  // as it was.
  if (!status.ok()) return status;
  return child_->EnableService(context, std::move(options), request);
}

future<StatusOr<lro::Operation>> ServiceUsageAuth::AsyncDisableService(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::DisableServiceRequest const &request) {
  // Each call builds its own lambda with its own copies, so several starts can be in flight
  // without sharing anything but the child.
  return internal::AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncDisableService(cq, std::move(configured),
                                          std::move(options), request);
      });
}

StatusOr<lro::Operation> ServiceUsageAuth::DisableService(
    grpc::ClientContext &context, Options options,
    su::DisableServiceRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->DisableService(context, std::move(options), request);
}

// Reads take the options by reference and hand the same object on, while the blocking starts take
// a copy and move it along.
StatusOr<su::Service> ServiceUsageAuth::GetService(
    grpc::ClientContext &context, Options const &options,
    su::GetServiceRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->GetService(context, options, request);
}

// Handles one page. A caller that walks several pages comes through here for each, so each page
// request has its own context configured.
StatusOr<su::ListServicesResponse> ServiceUsageAuth::ListServices(
    grpc::ClientContext &context, Options const &options,
    su::ListServicesRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->ListServices(context, options, request);
}

future<StatusOr<lro::Operation>> ServiceUsageAuth::AsyncBatchEnableServices(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    su::BatchEnableServicesRequest const &request) {
  return internal::AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        // The callback returns the child's future, and the helper delivers its outcome through the
        // future already given to the caller.
        return child->AsyncBatchEnableServices(cq, std::move(configured),
                                               std::move(options), request);
      });
}

StatusOr<lro::Operation> ServiceUsageAuth::BatchEnableServices(
    grpc::ClientContext &context, Options options,
    su::BatchEnableServicesRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->BatchEnableServices(context, std::move(options), request);
}

StatusOr<su::BatchGetServicesResponse> ServiceUsageAuth::BatchGetServices(
    grpc::ClientContext &context, Options const &options,
    su::BatchGetServicesRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->BatchGetServices(context, options, request);
}

StatusOr<lro::ListOperationsResponse> ServiceUsageAuth::ListOperations(
    grpc::ClientContext &context, Options const &options,
    lro::ListOperationsRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->ListOperations(context, options, request);
}

StatusOr<lro::Operation> ServiceUsageAuth::GetOperation(
    grpc::ClientContext &context, Options const &options,
    lro::GetOperationRequest const &request) {
  auto status = auth_->ConfigureContext(context);
  if (!status.ok()) return status;
  return child_->GetOperation(context, options, request);
}

future<StatusOr<lro::Operation>> ServiceUsageAuth::AsyncGetOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::GetOperationRequest const &request) {
  return internal::AsyncCallWithConfiguredContext<StatusOr<lro::Operation>>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncGetOperation(cq, std::move(configured),
                                        std::move(options), request);
      });
}

future<Status> ServiceUsageAuth::AsyncCancelOperation(
    CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
    std::shared_ptr<Options const> options,
    lro::CancelOperationRequest const &request) {
  // A cancel has no payload, so the helper is instantiated with plain Status, and a failure to
  // configure the context also arrives in that form.
  return internal::AsyncCallWithConfiguredContext<Status>(
      *auth_, std::move(context),
      [cq, child = child_, options = std::move(options),
       request](std::shared_ptr<grpc::ClientContext> configured) mutable {
        return child->AsyncCancelOperation(cq, std::move(configured),
                                           std::move(options), request);
      });
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
