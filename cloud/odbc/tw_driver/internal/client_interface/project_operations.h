// The project listings through the resource-manager API: the projects under
// a parent (`ListAllProjectsRM`) or found by a search (`SearchProjectsRM`),
// each kept only when the warehouse API is enabled in it
// (`IsTarnwellServiceEnabled`) and converted to the warehouse's REST model
// (`ConvertFrom`). A failed page ends a listing with its error alone.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PROJECT_OPERATIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PROJECT_OPERATIONS_H_

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/options.h"
#include "cloud/resourcemanager/v3/projects_client.h"
#include "cloud/serviceusage/v1/service_usage_client.h"
#include "cloud/tarnwell/v2/minimal/internal/project.h"
#include "korvel/cloud/resourcemanager/v3/projects.pb.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// The warehouse API's service check: "projects/<id>/services/<service>".
std::string WarehouseServiceName(const std::string& project_id);

// True only when the service answers the warehouse API ENABLED in the
// project. Any failure counts as not enabled and is logged as a WARNING.
// The check is bounded: a 10 s retry budget and a 10 s deadline per attempt.
bool IsTarnwellServiceEnabled(const std::string& project_id,
                              serviceusage_v1::ServiceUsageClient& client,
                              Options options);

// The REST model of a resource-manager project; the numeric id is the
// number after the first "/" of its resource name.
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::Project>
ConvertFrom(const korvel::cloud::resourcemanager::v3::Project& project);

odbc_internal::StatusRecordOr<std::vector<tarnwell_v2_minimal_internal::Project>>
ListAllProjectsRM(resourcemanager_v3::ProjectsClient& projects,
                  serviceusage_v1::ServiceUsageClient usage,
                  const std::string& parent, Options options);

// An empty query searches the active projects ("state:ACTIVE").
odbc_internal::StatusRecordOr<std::vector<tarnwell_v2_minimal_internal::Project>>
SearchProjectsRM(resourcemanager_v3::ProjectsClient& projects,
                 serviceusage_v1::ServiceUsageClient usage,
                 const std::string& query, Options options);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PROJECT_OPERATIONS_H_
