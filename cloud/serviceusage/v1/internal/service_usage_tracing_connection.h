// The Service Usage connection decorator that records one client span per
// operation ("serviceusage_v1::ServiceUsageConnection::<operation>"). A
// list operation's span stays open while its range is walked. The factory
// adds it when tracing is enabled.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_TRACING_CONNECTION_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_TRACING_CONNECTION_H

#include <memory>

#include "cloud/serviceusage/v1/internal/service_usage_stub.h"
#include "cloud/serviceusage/v1/service_usage_connection.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

class ServiceUsageTracingConnection
    : public serviceusage_v1::ServiceUsageConnection {
 public:
  explicit ServiceUsageTracingConnection(
      std::shared_ptr<serviceusage_v1::ServiceUsageConnection> child);

  Options options() override { return child_->options(); }

  future<StatusOr<su::EnableServiceResponse>> EnableService(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> EnableService(
      StartOnlyTag, su::EnableServiceRequest const& request) override;
  future<StatusOr<su::EnableServiceResponse>> EnableService(
      su::EnableServiceRequest const& request) override;
  future<StatusOr<su::DisableServiceResponse>> DisableService(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> DisableService(
      StartOnlyTag, su::DisableServiceRequest const& request) override;
  future<StatusOr<su::DisableServiceResponse>> DisableService(
      su::DisableServiceRequest const& request) override;
  future<StatusOr<su::BatchEnableServicesResponse>> BatchEnableServices(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> BatchEnableServices(
      StartOnlyTag, su::BatchEnableServicesRequest const& request) override;
  future<StatusOr<su::BatchEnableServicesResponse>> BatchEnableServices(
      su::BatchEnableServicesRequest const& request) override;
  StatusOr<su::Service> GetService(
      su::GetServiceRequest const& request) override;
  StreamRange<su::Service> ListServices(
      su::ListServicesRequest request) override;
  StatusOr<su::BatchGetServicesResponse> BatchGetServices(
      su::BatchGetServicesRequest const& request) override;
  StreamRange<lro::Operation> ListOperations(
      lro::ListOperationsRequest request) override;
  StatusOr<lro::Operation> GetOperation(
      lro::GetOperationRequest const& request) override;

 private:
  std::shared_ptr<serviceusage_v1::ServiceUsageConnection> child_;
};

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_TRACING_CONNECTION_H
