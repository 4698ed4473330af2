// Logs each request and its result at DEBUG, under the operation's name.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_LOGGING_DECORATOR_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_LOGGING_DECORATOR_H

#include <memory>

#include "cloud/serviceusage/v1/internal/service_usage_stub.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

// Implements the same interface as the stub it wraps, so it can sit anywhere in a chain of
// ServiceUsageStub decorators without its callers knowing.
class ServiceUsageLogging : public ServiceUsageStub {
 public:
  ServiceUsageLogging(std::shared_ptr<ServiceUsageStub> child,
                      TracingOptions tracing_options)
      : child_(std::move(child)),
        tracing_options_(std::move(tracing_options)) {}

  // The asynchronous forms take the context and options by shared_ptr because the call can outlive
  // the caller's frame. The request comes by reference only, so anything needed from it after the
  // return has to be copied first.
  future<StatusOr<lro::Operation>> AsyncEnableService(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::EnableServiceRequest const &request) override;

  // The blocking start forms borrow the context until they return but receive their own Options by
  // value, while the read-only calls below take Options by const reference.
  StatusOr<lro::Operation> EnableService(
      grpc::ClientContext &context, Options options,
      su::EnableServiceRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncDisableService(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::DisableServiceRequest const &request) override;

  StatusOr<lro::Operation> DisableService(
      grpc::ClientContext &context, Options options,
      su::DisableServiceRequest const &request) override;

  StatusOr<su::Service> GetService(
      grpc::ClientContext &context, Options const &options,
      su::GetServiceRequest const &request) override;

  StatusOr<su::ListServicesResponse> ListServices(
      grpc::ClientContext &context, Options const &options,
      su::ListServicesRequest const &request) override;

  future<StatusOr<lro::Operation>> AsyncBatchEnableServices(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::BatchEnableServicesRequest const &request) override;

  StatusOr<lro::Operation> BatchEnableServices(
      grpc::ClientContext &context, Options options,
      su::BatchEnableServicesRequest const &request) override;

  StatusOr<su::BatchGetServicesResponse> BatchGetServices(
      grpc::ClientContext &context, Options const &options,
      su::BatchGetServicesRequest const &request) override;

  StatusOr<lro::ListOperationsResponse> ListOperations(
      grpc::ClientContext &context, Options const &options,
      lro::ListOperationsRequest const &request) override;

  StatusOr<lro::Operation> GetOperation(
      grpc::ClientContext &context, Options const &options,
      lro::GetOperationRequest const &request) override;

  // Polling loops go through this call, so one long-running start can pass through here many
  // times, once for each poll.
  future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) override;

  // The result is a plain Status rather than a StatusOr, since a cancel request brings back no
  // message, only whether it was accepted.
  future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) override;

 private:
  // Shared ownership keeps the wrapped stub alive for as long as this decorator exists.
  std::shared_ptr<ServiceUsageStub> child_;
  // Set when the decorator is built, separately from the Options that arrive with each call.
  TracingOptions tracing_options_;
};

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_LOGGING_DECORATOR_H
