// The Service Usage connection: the abstract base whose every operation
// fails with UNIMPLEMENTED "not implemented" until a subclass overrides it,
// and the factory that assembles the retrying connection over the stub
// stack.
//
// Each long-running method (enable, disable, batch enable) has three forms:
// await an operation already started, start only (selected by
// `StartOnlyTag`) and start and await.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_CONNECTION_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_CONNECTION_H

#include <memory>

#include "cloud/future.h"
#include "cloud/internal/stream_range.h"
#include "cloud/options.h"
#include "cloud/serviceusage/v1/service_usage_options.h"
#include "cloud/start_only_tag.h"
#include "cloud/status_or.h"
#include "korvel/api/serviceusage/v1/service_usage.pb.h"
#include "korvel/longrunning/operations.pb.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1 {

namespace su = ::korvel::api::serviceusage::v1;

class ServiceUsageConnection {
 public:
  virtual ~ServiceUsageConnection() = 0;

  virtual Options options() { return Options{}; }

  virtual future<StatusOr<su::EnableServiceResponse>> EnableService(
      korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> EnableService(
      StartOnlyTag, su::EnableServiceRequest const& request);
  virtual future<StatusOr<su::EnableServiceResponse>> EnableService(
      su::EnableServiceRequest const& request);

  virtual future<StatusOr<su::DisableServiceResponse>> DisableService(
      korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> DisableService(
      StartOnlyTag, su::DisableServiceRequest const& request);
  virtual future<StatusOr<su::DisableServiceResponse>> DisableService(
      su::DisableServiceRequest const& request);

  virtual StatusOr<su::Service> GetService(
      su::GetServiceRequest const& request);

  virtual StreamRange<su::Service> ListServices(
      su::ListServicesRequest request);

  virtual future<StatusOr<su::BatchEnableServicesResponse>> BatchEnableServices(
      korvel::longrunning::Operation const& operation);
  virtual StatusOr<korvel::longrunning::Operation> BatchEnableServices(
      StartOnlyTag, su::BatchEnableServicesRequest const& request);
  virtual future<StatusOr<su::BatchEnableServicesResponse>> BatchEnableServices(
      su::BatchEnableServicesRequest const& request);

  virtual StatusOr<su::BatchGetServicesResponse> BatchGetServices(
      su::BatchGetServicesRequest const& request);

  virtual StreamRange<korvel::longrunning::Operation> ListOperations(
      korvel::longrunning::ListOperationsRequest request);

  virtual StatusOr<korvel::longrunning::Operation> GetOperation(
      korvel::longrunning::GetOperationRequest const& request);
};

// The connection the driver uses. Never fails: problems show up as the
// status of the first call.
std::shared_ptr<ServiceUsageConnection> MakeServiceUsageConnection(
    Options options = {});

}  // namespace serviceusage_v1
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_CONNECTION_H
