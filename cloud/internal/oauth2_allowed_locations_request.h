// What credentials ask of the allowed-locations lookup: nothing (the first
// alternative), or the identity whose allowed locations are looked up.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_ALLOWED_LOCATIONS_REQUEST_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_ALLOWED_LOCATIONS_REQUEST_H

#include <string>
#include <variant>

namespace korvel {
namespace cloud {
namespace oauth2_internal {

struct ServiceAccountAllowedLocationsRequest {
  std::string service_account_email;
};

struct WorkforcePoolAllowedLocationsRequest {
  std::string pool_id;
};

struct WorkloadIdentityPoolAllowedLocationsRequest {
  std::string project_id;
  std::string pool_id;
};

using AllowedLocationsRequest =
    std::variant<std::monostate, ServiceAccountAllowedLocationsRequest,
                 WorkforcePoolAllowedLocationsRequest,
                 WorkloadIdentityPoolAllowedLocationsRequest>;

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_ALLOWED_LOCATIONS_REQUEST_H
