// The Service Usage client facade: the one operation the driver uses,
// `GetService`. Its options are merged over the connection's; a call's own
// options are merged over those for the duration of the call.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_CLIENT_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_CLIENT_H

#include <memory>

#include "cloud/serviceusage/v1/service_usage_connection.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1 {

class ServiceUsageClient {
 public:
  explicit ServiceUsageClient(
      std::shared_ptr<ServiceUsageConnection> connection, Options opts = {});

  StatusOr<korvel::api::serviceusage::v1::Service> GetService(
      korvel::api::serviceusage::v1::GetServiceRequest const& request,
      Options opts = {});

 private:
  std::shared_ptr<ServiceUsageConnection> connection_;
  Options options_;
};

}  // namespace serviceusage_v1
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_SERVICE_USAGE_CLIENT_H
