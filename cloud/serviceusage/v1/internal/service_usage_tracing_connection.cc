#include "cloud/serviceusage/v1/internal/service_usage_tracing_connection.h"

#include <utility>

#include "cloud/internal/traced_call.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

ServiceUsageTracingConnection::ServiceUsageTracingConnection(
    std::shared_ptr<serviceusage_v1::ServiceUsageConnection> child)
    : child_(std::move(child)) {}

StatusOr<su::Service> ServiceUsageTracingConnection::GetService(
    su::GetServiceRequest const& request) {
  return internal::TracedUnaryCall(
      "serviceusage_v1::ServiceUsageConnection::GetService",
      [&] { return child_->GetService(request); });
}

StreamRange<su::Service> ServiceUsageTracingConnection::ListServices(
    su::ListServicesRequest request) {
  return internal::TracedRangeCall<su::Service>(
      "serviceusage_v1::ServiceUsageConnection::ListServices",
      [&] { return child_->ListServices(std::move(request)); });
}

StatusOr<su::BatchGetServicesResponse>
ServiceUsageTracingConnection::BatchGetServices(
    su::BatchGetServicesRequest const& request) {
  return internal::TracedUnaryCall(
      "serviceusage_v1::ServiceUsageConnection::BatchGetServices",
      [&] { return child_->BatchGetServices(request); });
}

StreamRange<lro::Operation> ServiceUsageTracingConnection::ListOperations(
    lro::ListOperationsRequest request) {
  return internal::TracedRangeCall<lro::Operation>(
      "serviceusage_v1::ServiceUsageConnection::ListOperations",
      [&] { return child_->ListOperations(std::move(request)); });
}

StatusOr<lro::Operation> ServiceUsageTracingConnection::GetOperation(
    lro::GetOperationRequest const& request) {
  return internal::TracedUnaryCall(
      "serviceusage_v1::ServiceUsageConnection::GetOperation",
      [&] { return child_->GetOperation(request); });
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
