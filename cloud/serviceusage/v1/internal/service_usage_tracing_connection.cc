#include "cloud/serviceusage/v1/internal/service_usage_tracing_connection.h"

#include <utility>

#include "cloud/internal/traced_call.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

ServiceUsageTracingConnection::ServiceUsageTracingConnection(
    std::shared_ptr<serviceusage_v1::ServiceUsageConnection> child)
    : child_(std::move(child)) {}

future<StatusOr<su::EnableServiceResponse>> ServiceUsageTracingConnection::EnableService(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "serviceusage_v1::ServiceUsageConnection::EnableService",
      [&] { return child_->EnableService(operation); });
}

StatusOr<lro::Operation> ServiceUsageTracingConnection::EnableService(
    StartOnlyTag, su::EnableServiceRequest const& request) {
  return internal::TracedUnaryCall(
      "serviceusage_v1::ServiceUsageConnection::EnableService",
      [&] { return child_->EnableService(StartOnlyTag{}, request); });
}

future<StatusOr<su::EnableServiceResponse>> ServiceUsageTracingConnection::EnableService(
    su::EnableServiceRequest const& request) {
  return internal::TracedFutureCall(
      "serviceusage_v1::ServiceUsageConnection::EnableService",
      [&] { return child_->EnableService(request); });
}

future<StatusOr<su::DisableServiceResponse>> ServiceUsageTracingConnection::DisableService(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "serviceusage_v1::ServiceUsageConnection::DisableService",
      [&] { return child_->DisableService(operation); });
}

StatusOr<lro::Operation> ServiceUsageTracingConnection::DisableService(
    StartOnlyTag, su::DisableServiceRequest const& request) {
  return internal::TracedUnaryCall(
      "serviceusage_v1::ServiceUsageConnection::DisableService",
      [&] { return child_->DisableService(StartOnlyTag{}, request); });
}

future<StatusOr<su::DisableServiceResponse>> ServiceUsageTracingConnection::DisableService(
    su::DisableServiceRequest const& request) {
  return internal::TracedFutureCall(
      "serviceusage_v1::ServiceUsageConnection::DisableService",
      [&] { return child_->DisableService(request); });
}

future<StatusOr<su::BatchEnableServicesResponse>> ServiceUsageTracingConnection::BatchEnableServices(
    lro::Operation const& operation) {
  return internal::TracedFutureCall(
      "serviceusage_v1::ServiceUsageConnection::BatchEnableServices",
      [&] { return child_->BatchEnableServices(operation); });
}

StatusOr<lro::Operation> ServiceUsageTracingConnection::BatchEnableServices(
    StartOnlyTag, su::BatchEnableServicesRequest const& request) {
  return internal::TracedUnaryCall(
      "serviceusage_v1::ServiceUsageConnection::BatchEnableServices",
      [&] { return child_->BatchEnableServices(StartOnlyTag{}, request); });
}

future<StatusOr<su::BatchEnableServicesResponse>> ServiceUsageTracingConnection::BatchEnableServices(
    su::BatchEnableServicesRequest const& request) {
  return internal::TracedFutureCall(
      "serviceusage_v1::ServiceUsageConnection::BatchEnableServices",
      [&] { return child_->BatchEnableServices(request); });
}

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
