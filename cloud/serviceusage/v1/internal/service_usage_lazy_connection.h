// A Service Usage connection that makes the real one on its first call.
// `options()` answers from the defaulted options without making it, so a
// client can be built over this connection at no cost.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_LAZY_CONNECTION_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_LAZY_CONNECTION_H

#include <memory>

#include "cloud/internal/lazy_connection.h"
#include "cloud/serviceusage/v1/service_usage_connection.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

namespace su = ::korvel::api::serviceusage::v1;
namespace lro = ::korvel::longrunning;

class ServiceUsageLazyConnection
    : public serviceusage_v1::ServiceUsageConnection {
 public:
  using Factory = internal::LazyConnection<
      serviceusage_v1::ServiceUsageConnection>::Factory;

  // `options` are what `options()` returns; `make` builds the connection.
  ServiceUsageLazyConnection(Options options, Factory make);

  Options options() override { return options_; }

  future<StatusOr<su::EnableServiceResponse>> EnableService(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> EnableService(
      StartOnlyTag tag, su::EnableServiceRequest const& request) override;
  future<StatusOr<su::EnableServiceResponse>> EnableService(
      su::EnableServiceRequest const& request) override;
  future<StatusOr<su::DisableServiceResponse>> DisableService(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> DisableService(
      StartOnlyTag tag, su::DisableServiceRequest const& request) override;
  future<StatusOr<su::DisableServiceResponse>> DisableService(
      su::DisableServiceRequest const& request) override;
  StatusOr<su::Service> GetService(
      su::GetServiceRequest const& request) override;
  StreamRange<su::Service> ListServices(
      su::ListServicesRequest request) override;
  future<StatusOr<su::BatchEnableServicesResponse>> BatchEnableServices(
      lro::Operation const& operation) override;
  StatusOr<lro::Operation> BatchEnableServices(
      StartOnlyTag tag, su::BatchEnableServicesRequest const& request) override;
  future<StatusOr<su::BatchEnableServicesResponse>> BatchEnableServices(
      su::BatchEnableServicesRequest const& request) override;
  StatusOr<su::BatchGetServicesResponse> BatchGetServices(
      su::BatchGetServicesRequest const& request) override;
  StreamRange<lro::Operation> ListOperations(
      lro::ListOperationsRequest request) override;
  StatusOr<lro::Operation> GetOperation(
      lro::GetOperationRequest const& request) override;

 private:
  Options options_;
  internal::LazyConnection<serviceusage_v1::ServiceUsageConnection> connection_;
};

// The connection the factory would make for `options`, made on first use.
std::shared_ptr<serviceusage_v1::ServiceUsageConnection>
MakeServiceUsageLazyConnection(Options options);

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_LAZY_CONNECTION_H
