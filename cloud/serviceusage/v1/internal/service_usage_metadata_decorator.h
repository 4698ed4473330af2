// Adds the routing header ("x-korv-request-params") and the request
// metadata of the options to each call. Options whose values cannot travel
// as headers end the call with INVALID_ARGUMENT before anything is sent.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_METADATA_DECORATOR_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_METADATA_DECORATOR_H

#include <map>
#include <memory>
#include <string>

#include "cloud/serviceusage/v1/internal/service_usage_stub.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

class ServiceUsageMetadata : public ServiceUsageStub {
 public:
  ServiceUsageMetadata(std::shared_ptr<ServiceUsageStub> child,
                       std::multimap<std::string, std::string> fixed_metadata,
                       std::string api_client_header = "");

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
  Status SetMetadata(grpc::ClientContext &context, Options const &options,
                     std::string const &request_params);

  std::shared_ptr<ServiceUsageStub> child_;
  std::multimap<std::string, std::string> fixed_metadata_;
  std::string api_client_header_;
};

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_METADATA_DECORATOR_H
