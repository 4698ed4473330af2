// The stub interface of the Service Usage service (with the operations
// service for long-running operations), and the default stub that makes the
// gRPC calls over one channel. Decorators in the files beside it add
// authentication, request metadata, logging and tracing.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_STUB_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_STUB_H

#include <grpcpp/grpcpp.h>

#include <memory>

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "korvel/api/serviceusage/v1/service_usage.grpc.pb.h"
#include "korvel/longrunning/operations.grpc.pb.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

namespace su = ::korvel::api::serviceusage::v1;
namespace lro = ::korvel::longrunning;

class ServiceUsageStub {
 public:
  virtual ~ServiceUsageStub() = 0;

  virtual future<StatusOr<lro::Operation>> AsyncEnableService(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::EnableServiceRequest const &request) = 0;

  virtual StatusOr<lro::Operation> EnableService(
      grpc::ClientContext &context, Options options,
      su::EnableServiceRequest const &request) = 0;

  virtual future<StatusOr<lro::Operation>> AsyncDisableService(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::DisableServiceRequest const &request) = 0;

  virtual StatusOr<lro::Operation> DisableService(
      grpc::ClientContext &context, Options options,
      su::DisableServiceRequest const &request) = 0;

  virtual StatusOr<su::Service> GetService(
      grpc::ClientContext &context, Options const &options,
      su::GetServiceRequest const &request) = 0;

  virtual StatusOr<su::ListServicesResponse> ListServices(
      grpc::ClientContext &context, Options const &options,
      su::ListServicesRequest const &request) = 0;

  virtual future<StatusOr<lro::Operation>> AsyncBatchEnableServices(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::BatchEnableServicesRequest const &request) = 0;

  virtual StatusOr<lro::Operation> BatchEnableServices(
      grpc::ClientContext &context, Options options,
      su::BatchEnableServicesRequest const &request) = 0;

  virtual StatusOr<su::BatchGetServicesResponse> BatchGetServices(
      grpc::ClientContext &context, Options const &options,
      su::BatchGetServicesRequest const &request) = 0;

  virtual StatusOr<lro::ListOperationsResponse> ListOperations(
      grpc::ClientContext &context, Options const &options,
      lro::ListOperationsRequest const &request) = 0;

  virtual StatusOr<lro::Operation> GetOperation(
      grpc::ClientContext &context, Options const &options,
      lro::GetOperationRequest const &request) = 0;

  virtual future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) = 0;

  virtual future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) = 0;
};

// Calls the generated stubs; a failed call becomes a `Status`.
class DefaultServiceUsageStub : public ServiceUsageStub {
 public:
  DefaultServiceUsageStub(
      std::unique_ptr<su::ServiceUsage::StubInterface> service,
      std::unique_ptr<lro::Operations::StubInterface> operations)
      : service_(std::move(service)), operations_(std::move(operations)) {}
  // The operations stub goes first.
  ~DefaultServiceUsageStub() override { operations_.reset(); }

  future<StatusOr<lro::Operation>> AsyncEnableService(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      su::EnableServiceRequest const &request) override;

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

  future<StatusOr<lro::Operation>> AsyncGetOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::GetOperationRequest const &request) override;

  future<Status> AsyncCancelOperation(
      CompletionQueue &cq, std::shared_ptr<grpc::ClientContext> context,
      std::shared_ptr<Options const> options,
      lro::CancelOperationRequest const &request) override;

 private:
  std::unique_ptr<su::ServiceUsage::StubInterface> service_;
  std::unique_ptr<lro::Operations::StubInterface> operations_;
};

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_STUB_H
