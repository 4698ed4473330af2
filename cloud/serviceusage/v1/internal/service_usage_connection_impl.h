// The retrying Service Usage connection over the stub stack.
//
// Each operation reads its policies from the calling thread's current
// options merged over the connection's own (the current ones win), so a
// call made without options installed still has every policy. Unary calls
// run the gRPC retry loop; the paged calls return a range that loads one
// page at a time, each page with its own retry budget. The long-running
// methods (enable, disable, batch enable) run their three forms as the
// Projects connection's do; all three share one metadata type.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_CONNECTION_IMPL_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_CONNECTION_IMPL_H

#include <memory>

#include "cloud/background_threads.h"
#include "cloud/serviceusage/v1/internal/service_usage_stub.h"
#include "cloud/serviceusage/v1/service_usage_connection.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

class ServiceUsageConnectionImpl
    : public serviceusage_v1::ServiceUsageConnection {
 public:
  ServiceUsageConnectionImpl(std::unique_ptr<BackgroundThreads> background,
                             std::shared_ptr<ServiceUsageStub> stub,
                             Options options);
  ~ServiceUsageConnectionImpl() override;

  Options options() override { return options_; }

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
  // The calling thread's options over the connection's own.
  std::shared_ptr<Options const> CallOptions() const;

  std::unique_ptr<BackgroundThreads> background_;
  std::shared_ptr<ServiceUsageStub> stub_;
  Options options_;
};

// The connection the factory returns for completed options: the
// implementation, wrapped in the tracing connection when tracing is on.
std::shared_ptr<serviceusage_v1::ServiceUsageConnection>
MakeServiceUsageConnectionFromParts(
    std::unique_ptr<BackgroundThreads> background,
    std::shared_ptr<ServiceUsageStub> stub, Options options);

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_CONNECTION_IMPL_H
