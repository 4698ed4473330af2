/*
 * Forwards each Service Usage call to a connection obtained from connection_.get(), which is built
 * by a stored factory when first needed. All the methods share that one holder, and arguments and
 * results pass through unchanged, so retries, paging and polling belong to the connection behind
 * it. The factory function at the end keeps two sets of options: a defaulted set to report, and
 * the caller's own set to build from.
 */
#include "cloud/serviceusage/v1/internal/service_usage_lazy_connection.h"

#include <utility>

#include "cloud/serviceusage/v1/internal/service_usage_option_defaults.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

// Stores the factory without running it, so construction makes no connection.
ServiceUsageLazyConnection::ServiceUsageLazyConnection(Options options,
                                                       Factory make)
    : options_(std::move(options)), connection_(std::move(make)) {}

future<StatusOr<su::EnableServiceResponse>>
ServiceUsageLazyConnection::EnableService(lro::Operation const& operation) {
  return connection_.get()->EnableService(operation);
}

// The tag has to be passed on, because it selects the overload that returns the started operation.
// Without it the call would pick the form that returns a future of the final response.
StatusOr<lro::Operation> ServiceUsageLazyConnection::EnableService(
    StartOnlyTag tag, su::EnableServiceRequest const& request) {
  return connection_.get()->EnableService(tag, request);
}

future<StatusOr<su::EnableServiceResponse>>
ServiceUsageLazyConnection::EnableService(
    su::EnableServiceRequest const& request) {
  return connection_.get()->EnableService(request);
}

future<StatusOr<su::DisableServiceResponse>>
ServiceUsageLazyConnection::DisableService(lro::Operation const& operation) {
  return connection_.get()->DisableService(operation);
}

StatusOr<lro::Operation> ServiceUsageLazyConnection::DisableService(
    StartOnlyTag tag, su::DisableServiceRequest const& request) {
  return connection_.get()->DisableService(tag, request);
}

future<StatusOr<su::DisableServiceResponse>>
ServiceUsageLazyConnection::DisableService(
    su::DisableServiceRequest const& request) {
  return connection_.get()->DisableService(request);
}

StatusOr<su::Service> ServiceUsageLazyConnection::GetService(
    su::GetServiceRequest const& request) {
  return connection_.get()->GetService(request);
}

// The connection is fetched when this is called and not when the range is first read, so even a
// range that is never walked causes it to be made.
StreamRange<su::Service> ServiceUsageLazyConnection::ListServices(
    su::ListServicesRequest request) {
  return connection_.get()->ListServices(std::move(request));
}

future<StatusOr<su::BatchEnableServicesResponse>>
ServiceUsageLazyConnection::BatchEnableServices(
    lro::Operation const& operation) {
  return connection_.get()->BatchEnableServices(operation);
}

StatusOr<lro::Operation> ServiceUsageLazyConnection::BatchEnableServices(
    StartOnlyTag tag, su::BatchEnableServicesRequest const& request) {
  return connection_.get()->BatchEnableServices(tag, request);
}

future<StatusOr<su::BatchEnableServicesResponse>>
ServiceUsageLazyConnection::BatchEnableServices(
    su::BatchEnableServicesRequest const& request) {
  return connection_.get()->BatchEnableServices(request);
}

StatusOr<su::BatchGetServicesResponse>
ServiceUsageLazyConnection::BatchGetServices(
    su::BatchGetServicesRequest const& request) {
  return connection_.get()->BatchGetServices(request);
}

StreamRange<lro::Operation> ServiceUsageLazyConnection::ListOperations(
    lro::ListOperationsRequest request) {
  return connection_.get()->ListOperations(std::move(request));
}

StatusOr<lro::Operation> ServiceUsageLazyConnection::GetOperation(
    lro::GetOperationRequest const& request) {
  return connection_.get()->GetOperation(request);
}

std::shared_ptr<serviceusage_v1::ServiceUsageConnection>
MakeServiceUsageLazyConnection(Options options) {
  // Must come before the lambda below, which moves `options` away.
  auto defaulted = ServiceUsageDefaultOptions(options);
  // The lambda owns the caller's options, since it may run long after this function returns. It
  // hands the real factory those options and not the defaulted copy, which serves options() alone.
  return std::make_shared<ServiceUsageLazyConnection>(
      std::move(defaulted), [options = std::move(options)] {
        return serviceusage_v1::MakeServiceUsageConnection(options);
      });
}

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel
