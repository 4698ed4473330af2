/*
 * Turns the HTTP answers of the job calls into typed responses in three stages: parse the payload,
 * check that the required keys are present, then convert the members. A failure in the first two
 * returns a status at once. The conversion runs in a callback given to ReadResponse, so that a
 * member of the wrong type also ends as a status. Get and insert share one template, cancel first
 * steps into the nested job, and list repeats the key check for each entry.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_response.h"

#include <utility>

#include "cloud/internal/debug_formatter.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_response_parsing.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// The get and insert answers: the payload is the job.
template <typename Response>
StatusOr<Response> ReadJobResponse(TarnwellHttpResponse const& http_response) {
  auto json = ParseJobPayload(http_response.payload);
  if (!json) return std::move(json).status();
  if (!IsValidJobJson(*json)) {
    return NotAValidJsonObject("Job", KV_RESPONSE_ERROR_INFO());
  }
  // get<Job>() can throw when a member has the wrong type, which the key check does not notice, so
  // it belongs inside this callback. The callback captures locals by reference and must run before
  // this function returns.
  return ReadResponse("Job", KV_RESPONSE_ERROR_INFO(),
                      [&]() -> StatusOr<Response> {
                        Response result;
                        result.job = json->get<Job>();
                        result.http_response = http_response;
                        return result;
                      });
}

// Fits a response whose only members are http_response and job; the cancel response also has a
// kind and formats itself.
template <typename Response>
std::string JobResponseDebugString(Response const& r, absl::string_view name,
                                   TracingOptions const& options, int indent) {
  return internal::DebugFormatter(name, options, indent)
      .SubMessage("http_response", r.http_response)
      .SubMessage("job", r.job)
      .Build();
}

}  // namespace

// Looks at presence only, so a wrong type passes here and surfaces later, in the conversion.
bool IsValidJobJson(nlohmann::json const& json) {
  return HasKeys(json, {"kind", "etag", "id", "status", "jobReference",
                        "configuration"});
}

StatusOr<GetJobResponse> GetJobResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  return ReadJobResponse<GetJobResponse>(http_response);
}

std::string GetJobResponse::DebugString(absl::string_view name,
                                        TracingOptions const& options,
                                        int indent) const {
  return JobResponseDebugString(*this, name, options, indent);
}

StatusOr<InsertJobResponse> InsertJobResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  return ReadJobResponse<InsertJobResponse>(http_response);
}

std::string InsertJobResponse::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return JobResponseDebugString(*this, name, options, indent);
}

StatusOr<CancelJobResponse> CancelJobResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  auto json = ParseJobPayload(http_response.payload);
  if (!json) return std::move(json).status();
  // This check must come before the operator[] below, which does not report a missing key as an
  // error.
  if (!HasKeys(*json, {"job"})) {
    return internal::InternalError("Not a valid CancelJobResponse object",
                                   KV_RESPONSE_ERROR_INFO());
  }
  // A reference into the parsed document, so json has to stay alive and unchanged until the
  // callback has run.
  auto const& job = (*json)["job"];
  if (!IsValidJobJson(job)) {
    return NotAValidJsonObject("Job", KV_RESPONSE_ERROR_INFO());
  }
  return ReadResponse("Job", KV_RESPONSE_ERROR_INFO(),
                      [&]() -> StatusOr<CancelJobResponse> {
                        CancelJobResponse result;
                        // "kind" is not a required key here, so a payload of just {"job": ...} is
                        // accepted. A "kind" of 1 is refused, with an error that names "Job".
                        result.kind = StringMember(*json, "kind");
                        result.job = job.get<Job>();
                        result.http_response = http_response;
                        return result;
                      });
}

std::string CancelJobResponse::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("kind", kind)
      .SubMessage("http_response", http_response)
      .SubMessage("job", job)
      .Build();
}

StatusOr<ListJobsResponse> ListJobsResponse::BuildFromHttpResponse(
    TarnwellHttpResponse const& http_response) {
  auto json = ParseJobPayload(http_response.payload);
  if (!json) return std::move(json).status();
  if (!HasKeys(*json, {"kind", "etag"})) {
    return NotAValidJsonObject("JobList", KV_RESPONSE_ERROR_INFO());
  }
  return ReadResponse(
      "JobList", KV_RESPONSE_ERROR_INFO(), [&]() -> StatusOr<ListJobsResponse> {
        ListJobsResponse result;
        result.kind = StringMember(*json, "kind");
        result.etag = StringMember(*json, "etag");
        result.next_page_token = StringMember(*json, "nextPageToken");
        // A missing or null "jobs" gives no entries and an empty page, while an object such as {}
        // is refused because it is not an array. The entries are pointers, so the parsed document
        // must outlive the loop.
        for (auto const* entry : EntryList(*json, "jobs")) {
          // Checked before the conversion so that the error names the entry type, not "JobList".
          // Returning here discards the entries already collected in result.
          if (!HasKeys(*entry, {"kind", "state", "id", "jobReference"})) {
            return NotAValidJsonObject("ListFormatJob",
                                       KV_RESPONSE_ERROR_INFO());
          }
          result.jobs.push_back(entry->get<ListFormatJob>());
        }
        result.http_response = http_response;
        return result;
      });
}

std::string ListJobsResponse::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  internal::DebugFormatter f(name, options, indent);
  // DebugRecords appends to an existing formatter, so this one is a named variable and not a
  // single chain. The jobs are printed ahead of the other members.
  DebugRecords(f, "jobs", jobs);
  return f.Field("next_page_token", next_page_token)
      .Field("kind", kind)
      .Field("etag", etag)
      .SubMessage("http_response", http_response)
      .Build();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
