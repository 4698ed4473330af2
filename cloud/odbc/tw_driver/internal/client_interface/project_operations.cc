/*
 * Lists the projects under a parent, or those matching a query, and keeps the ones whose warehouse
 * service is enabled. Both listings hand their range to one helper, which asks the service usage
 * API about each project in turn and converts those that pass. An error from the range or from a
 * conversion ends the listing and drops what was gathered, while a failed service check only
 * leaves that project out.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/project_operations.h"

#include <chrono>
#include <memory>
#include <sstream>
#include <utility>

#include "cloud/internal/deployment_constants.h"
#include "cloud/grpc_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/log_text.h"
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"
#include "cloud/odbc/tw_driver/internal/text/integer_options.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/serviceusage/v1/service_usage_options.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace su = ::korvel::api::serviceusage::v1;
namespace twm = ::korvel::cloud::tarnwell_v2_minimal_internal;

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Used twice in a service check: as the time limit of its retry policy and as the deadline set on
// a call's context.
constexpr auto kServiceCheckBudget = std::chrono::seconds(10);

// Walks one resource-manager range, keeping the projects whose warehouse
// API is enabled. `prefix` starts the log lines.
StatusRecordOr<std::vector<twm::Project>> KeepEnabled(
    StreamRange<rm::Project> range, serviceusage_v1::ServiceUsageClient& usage,
    const Options& options, const char* prefix) {
  std::vector<twm::Project> projects;
  for (auto& element : range) {
    if (!element.ok()) {
      TW_LOG(ERROR) << prefix << element.status().message();
      return ConvertStatusToStatusRecord(element.status());
    }
    // Runs before the conversion, so a project without the service cannot fail the listing through
    // a malformed name. The checks run one after another, so a long range takes one lookup per
    // project.
    if (!IsTarnwellServiceEnabled(element->project_id(), usage, options)) {
      continue;
    }
    auto converted = ConvertFrom(*element);
    if (!converted.ok()) {
      TW_LOG(ERROR) << prefix << converted.record()->message;
      return *converted.record();
    }
    projects.push_back(*std::move(converted));
  }
  return projects;
}

}  // namespace

std::string WarehouseServiceName(const std::string& project_id) {
  return "projects/" + project_id + "/services/" +
         internal::kTarnwellServiceName;
}

// False means either that the service is not enabled or that the lookup failed; only the warning
// in the log tells them apart. `options` is a copy, so the limits set here do not reach the
// caller's other calls.
bool IsTarnwellServiceEnabled(const std::string& project_id,
                              serviceusage_v1::ServiceUsageClient& client,
                              Options options) {
  options.set<serviceusage_v1::ServiceUsageRetryPolicyOption>(
      std::make_shared<serviceusage_v1::ServiceUsageLimitedTimeRetryPolicy>(
          kServiceCheckBudget));
  // The deadline is worked out when the function runs on a context, not when the options are
  // built. It bounds a call that hangs, which a retry policy alone would not interrupt.
  options.set<internal::GrpcSetupOption>([](grpc::ClientContext& context) {
    context.set_deadline(std::chrono::system_clock::now() +
                         kServiceCheckBudget);
  });
  su::GetServiceRequest request;
  request.set_name(WarehouseServiceName(project_id));
  auto service = client.GetService(request, std::move(options));
  if (!service.ok()) {
    std::ostringstream text;
    text << service.status();
    TW_LOG(WARNING) << "IsTarnwellServiceEnabled:: " << project_id << ": "
                    << text.str();
    return false;
  }
  return service->state() == su::Service::ENABLED;
}

StatusRecordOr<twm::Project> ConvertFrom(const rm::Project& project) {
  auto invalid = [&project] {
    std::string message = "The project " + project.project_id() +
                          " was not found with valid project name";
    TW_LOG(ERROR) << "ConvertFrom:: " << message;
    return StatusRecord("HY000", std::move(message));
  };
  auto const& name = project.name();
  // For "projects/123" the slash is at 8, and "123" is read as the numeric id. A name without a
  // slash has no number to read and is refused.
  auto const slash = name.find('/');
  if (name.empty() || slash == std::string::npos) return invalid();
  // Resource names always carry a number after the "/"; anything else (or a
  // number beyond 64 bits) is no valid name.
  auto number = odbc_tw_driver_internal::ReadLeadingInteger(
      absl::string_view(name).substr(slash + 1));
  if (!number) return invalid();
  twm::Project converted;
  converted.kind = "tarnwell#project";
  // The project id fills both `id` and the reference; the number from the resource name goes only
  // to `numeric_id`.
  converted.id = project.project_id();
  converted.friendly_name = project.display_name();
  converted.numeric_id = *number;
  converted.project_reference.project_id = project.project_id();
  TW_LOG(INFO) << "ConvertFrom::Project:: Request body: "
               << ModelJson(converted);
  return converted;
}

StatusRecordOr<std::vector<twm::Project>> ListAllProjectsRM(
    resourcemanager_v3::ProjectsClient& projects,
    serviceusage_v1::ServiceUsageClient usage, const std::string& parent,
    Options options) {
  // Refused before any request is made.
  if (parent.empty()) {
    TW_LOG(ERROR)
        << "ListAllProjectsRM:: The parent resource cannot be null or empty";
    return StatusRecord("HY000", "The parent resource cannot be null or empty");
  }
  // The same options serve the listing and, through KeepEnabled, the service checks, which
  // override only their time limits.
  auto range = projects.ListProjects(parent, options);
  return KeepEnabled(std::move(range), usage, options, "ListAllProjectsRM:: ");
}

StatusRecordOr<std::vector<twm::Project>> SearchProjectsRM(
    resourcemanager_v3::ProjectsClient& projects,
    serviceusage_v1::ServiceUsageClient usage, const std::string& query,
    Options options) {
  // The "state:ACTIVE" filter stands in only for an empty query. A query of the caller's is sent
  // as it is, so it has to name the state itself if that matters.
  auto range =
      projects.SearchProjects(query.empty() ? "state:ACTIVE" : query, options);
  return KeepEnabled(std::move(range), usage, options, "SearchProjectsRM:: ");
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
