// The requests that address job resources: read one job, cancel one, insert
// one (the body is the job, filtered by `json_keys_to_omit`), and list the
// jobs of a project page by page. Each builds its HTTP request under the
// base endpoint of the call's current options; the stub picks the verb.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REQUEST_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REQUEST_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/internal/rest_request.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/job.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct Projection {
  std::string value;

  static Projection Full() { return Projection{"FULL"}; }

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct StateFilter {
  std::string value;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct GetJobRequest {
  std::string project_id;
  std::string job_id;
  std::string location;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct CancelJobRequest {
  std::string project_id;
  std::string job_id;
  std::string location;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct InsertJobRequest {
  std::string project_id;
  Job job;
  // Member names the stub leaves out of the body (never printed).
  std::vector<std::string> json_keys_to_omit;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct ListJobsRequest {
  std::string project_id;
  bool all_users = false;
  std::int32_t max_results = 0;
  std::optional<std::chrono::system_clock::time_point> min_creation_time;
  std::optional<std::chrono::system_clock::time_point> max_creation_time;
  std::string page_token;
  Projection projection;
  StateFilter state_filter;
  std::string parent_job_id;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Path ".../projects/<project>/jobs/<job>"; "location" when not empty.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetJobRequest const& request);
// Path ".../projects/<project>/jobs/<job>/cancel"; "location" when not empty.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    CancelJobRequest const& request);
// Path ".../projects/<project>/jobs", no parameters.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    InsertJobRequest const& request);
// Path ".../projects/<project>/jobs"; "allUsers", "maxResults",
// "minCreationTime", "maxCreationTime" (milliseconds since the epoch),
// "pageToken", "projection", "stateFilter" and "parentJobId" in that order,
// each only when set.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListJobsRequest const& request);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REQUEST_H
