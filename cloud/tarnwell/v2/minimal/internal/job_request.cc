/*
 * Builds the REST requests for getting, cancelling, inserting and listing jobs, and prints the
 * request types as debug text. The four BuildRestRequest overloads start from one common jobs path
 * and add a job id, a suffix or query parameters as the request type needs. Optional settings are
 * sent only when set, so the service applies its own defaults to the rest. The HTTP verb is not
 * chosen here; insert and list produce the same path and differ only in how the caller sends them.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_request.h"

#include "absl/strings/str_cat.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/base_endpoint.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// The endpoint comes from the options current at the time of the call, not from the request, so
// the caller's options must be in effect before a request is built.
std::string JobsPath(std::string const& project_id) {
  // PathSegment's result is joined directly to "/projects", with no slash written between them;
  // the job id is appended in the same way below.
  return absl::StrCat(GetBaseEndpoint(internal::CurrentOptions()), "/projects",
                      PathSegment(project_id), "/jobs");
}

// Whole milliseconds since the epoch, truncated toward zero.
std::string EpochMillis(std::chrono::system_clock::time_point tp) {
  // The clock may tick finer than a millisecond, so the cast drops the rest: 1999.6 ms gives
  // "1999" and -1.5 ms gives "-1".
  return absl::StrCat(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          tp.time_since_epoch())
          .count());
}

}  // namespace

std::string Projection::DebugString(absl::string_view name,
                                    TracingOptions const& options,
                                    int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("value", value)
      .Build();
}

std::string StateFilter::DebugString(absl::string_view name,
                                     TracingOptions const& options,
                                     int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("value", value)
      .Build();
}

std::string GetJobRequest::DebugString(absl::string_view name,
                                       TracingOptions const& options,
                                       int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("job_id", job_id)
      .Field("location", location)
      .Build();
}

std::string CancelJobRequest::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("job_id", job_id)
      .Field("location", location)
      .Build();
}

std::string InsertJobRequest::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .SubMessage("job", job)
      .Build();
}

// Prints max_results and the string filters even when BuildRestRequest would leave them out, so
// the text shows the request object rather than the query sent.
std::string ListJobsRequest::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .FieldBool("all_users", all_users)
      .Field("max_results", max_results)
      .FieldTime("min_creation_time", min_creation_time)
      .FieldTime("max_creation_time", max_creation_time)
      .Field("page_token", page_token)
      .SubMessage("projection", projection)
      .SubMessage("state_filter", state_filter)
      .Field("parent_job_id", parent_job_id)
      .Build();
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetJobRequest const& request) {
  rest_internal::RestRequest rest(
      absl::StrCat(JobsPath(request.project_id), PathSegment(request.job_id)));
  // An empty location means none was given; sending the parameter with no value would be a
  // different request.
  if (!request.location.empty()) {
    rest.AddQueryParameter("location", request.location);
  }
  return rest;
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    CancelJobRequest const& request) {
  // Same path as for getting the job, with "/cancel" after the id.
  rest_internal::RestRequest rest(absl::StrCat(
      JobsPath(request.project_id), PathSegment(request.job_id), "/cancel"));
  if (!request.location.empty()) {
    rest.AddQueryParameter("location", request.location);
  }
  return rest;
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    InsertJobRequest const& request) {
  // Only the project goes into the result. request.job is not read here, so the caller has to send
  // it as the body.
  return rest_internal::RestRequest(JobsPath(request.project_id));
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListJobsRequest const& request) {
  rest_internal::RestRequest rest(JobsPath(request.project_id));
  // False is expressed by leaving the parameter out, not by sending "false".
  if (request.all_users) rest.AddQueryParameter("allUsers", "true");
  // Zero and negative values mean no limit was set, and no "maxResults" is sent.
  if (request.max_results > 0) {
    rest.AddQueryParameter("maxResults", absl::StrCat(request.max_results));
  }
  // Tests whether a bound is set, not its value, so a bound exactly at the epoch is still sent, as
  // "0".
  if (request.min_creation_time) {
    rest.AddQueryParameter("minCreationTime",
                           EpochMillis(*request.min_creation_time));
  }
  if (request.max_creation_time) {
    rest.AddQueryParameter("maxCreationTime",
                           EpochMillis(*request.max_creation_time));
  }
  // Empty for the first page; later pages pass the token they were given.
  if (!request.page_token.empty()) {
    rest.AddQueryParameter("pageToken", request.page_token);
  }
  // The wrapper is always present, so the string inside decides whether the parameter is sent. The
  // state filter works the same way.
  if (!request.projection.value.empty()) {
    rest.AddQueryParameter("projection", request.projection.value);
  }
  if (!request.state_filter.value.empty()) {
    rest.AddQueryParameter("stateFilter", request.state_filter.value);
  }
  if (!request.parent_job_id.empty()) {
    rest.AddQueryParameter("parentJobId", request.parent_job_id);
  }
  return rest;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
