// Prepares each call's context with the connection's authentication
// strategy; a failure is the call's result and nothing is sent.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_AUTH_DECORATOR_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_AUTH_DECORATOR_H

#include <memory>

#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/serviceusage/v1/internal/service_usage_stub.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

// A stub that wraps another stub, so callers use it through the same interface and further
// decorators can be stacked around it. It keeps nothing per call; a method added to the interface
// needs an override here that configures the context before forwarding.
class ServiceUsageAuth : public ServiceUsageStub {
 public:
  // Shares ownership of both objects. Neither is checked here or later, so both must be non-null.
  ServiceUsageAuth(std::shared_ptr<internal::GrpcAuthenticationStrategy> auth,
                   std::shared_ptr<ServiceUsageStub> child)
      : auth_(std::move(auth)), child_(std::move(child)) {}

  // The context and options come as shared pointers because the work goes on after the return. The
  // queue is only borrowed for the call; the implementation copies it into its callback.
  future<StatusOr<lro::Operation>> AsyncEnableService(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::EnableServiceRequest const &request) override;

  // Blocks the calling thread until the child returns, which is why a plain reference to the
  // context is enough.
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

  // Unlike the blocking form above, the returned future may be unfinished, and the request need
  // not outlive this call because it is copied.
  future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) override;

  future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) override;

 private:
  // Used by calls on whatever thread makes them, with no lock in this class.
  std::shared_ptr<internal::GrpcAuthenticationStrategy> auth_;
  // Asynchronous calls copy this pointer, so the child stays alive for them even if the decorator
  // is destroyed first.
  std::shared_ptr<ServiceUsageStub> child_;
};

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_AUTH_DECORATOR_H
