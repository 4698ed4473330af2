// The answers of the job resource calls: one job (get, insert, cancel) and
// one page of a project's job list with the token of the next page. Each
// reader checks that the payload has the members that identify the
// resource before reading it; each response keeps a copy of the HTTP answer.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_RESPONSE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_RESPONSE_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/job.h"
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// True for an object holding "kind", "etag", "id", "status", "jobReference"
// and "configuration", whatever their values.
bool IsValidJobJson(nlohmann::json const& json);

struct GetJobResponse {
  Job job;
  TarnwellHttpResponse http_response;

  static StatusOr<GetJobResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct InsertJobResponse {
  Job job;
  TarnwellHttpResponse http_response;

  static StatusOr<InsertJobResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct CancelJobResponse {
  std::string kind;
  Job job;
  TarnwellHttpResponse http_response;

  // The job is the payload's "job" member.
  static StatusOr<CancelJobResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct ListJobsResponse {
  std::vector<ListFormatJob> jobs;
  std::string next_page_token;
  std::string kind;
  std::string etag;
  TarnwellHttpResponse http_response;

  // Requires "kind" and "etag"; every entry of "jobs" must hold "kind",
  // "state", "id" and "jobReference", or the whole page is refused.
  // "nextPageToken" is read whether or not "jobs" is present.
  static StatusOr<ListJobsResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_RESPONSE_H
