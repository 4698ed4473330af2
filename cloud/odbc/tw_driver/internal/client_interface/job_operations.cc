/*
 * Runs the job calls of the driver: it fills in a request, lists the JSON members to leave out,
 * logs the exchange with user data redacted, and turns a failed status into an ODBC status record.
 * Query, InsertJob, GetJob and CancelJob go through CallWithRetry with the retry count taken from
 * the options. ListAllJobs and GetAllQueryResults do not use it: the first collects a range until
 * an element fails, the second polls until the job has results and then follows page tokens,
 * merging the rows into one result. That loop checks its time limit and the cancel callback before
 * every request.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/job_operations.h"

#include <random>
#include <set>
#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/log_text.h"
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using odbc_internal::StatusRecord;

// Result rows are cells of the user's data: logs show only their count.
// The caller's e-mail and principal never show.
std::string RedactedJson(nlohmann::json json) {
  // Works on its own copy, so the result returned to the caller keeps its rows and e-mail. Only
  // top-level members are looked at.
  if (json.is_object()) {
    json.erase("user_email");
    json.erase("principal_subject");
    auto rows = json.find("rows");
    // An array of 500 rows is logged as "rows": 500. A member that is not an array is left alone.
    if (rows != json.end() && rows->is_array()) *rows = rows->size();
  }
  return IndentedJson(json);
}

template <typename Model>
std::string RedactedModelJson(const Model& model) {
  nlohmann::json json = model;
  return RedactedJson(std::move(json));
}

// The page's debug text with its rows replaced by their count.
std::string PageDebugText(const tw::GetQueryResults& page) {
  // Copied field by field so that the rows, which may be large, are never duplicated just for a
  // log line. A field added to the type shows in the log only once it is copied here too.
  tw::GetQueryResults copy;
  copy.kind = page.kind;
  copy.etag = page.etag;
  copy.page_token = page.page_token;
  copy.schema = page.schema;
  copy.job_reference = page.job_reference;
  copy.total_bytes_processed = page.total_bytes_processed;
  copy.total_rows = page.total_rows;
  copy.num_dml_affected_rows = page.num_dml_affected_rows;
  copy.job_complete = page.job_complete;
  copy.cache_hit = page.cache_hit;
  copy.errors = page.errors;
  copy.page_row_count = page.page_row_count;
  return absl::StrCat(DebugText(copy), " rows: ", page.rows.size());
}

// Callers may pass an empty sleeper; calling an empty std::function would throw, so a real sleep
// takes its place.
Sleeper Blocking(Sleeper sleeper) {
  if (sleeper) return sleeper;
  return [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

}  // namespace

// Names the members to leave out of a query's body because they are unset, so that an empty or
// zero value is not sent as if the caller had chosen it. The order of the names matters: the Query
// overload that takes a full request compares its list with this one by ==.
std::vector<std::string> GetQueryRequestKeysToRemove(
    const tw::QueryRequest& request) {
  std::vector<std::string> keys = {"preserveNulls"};
  // Dropped only when both ids are empty; a dataset without a project still goes out.
  if (request.default_dataset.project_id.empty() &&
      request.default_dataset.dataset_id.empty()) {
    keys.push_back("defaultDataset");
  }
  // Zero and negative limits both count as unset.
  if (request.maximum_bytes_billed <= 0) keys.push_back("maximumBytesBilled");
  if (request.max_results == 0) keys.push_back("maxResults");
  if (request.timeout.count() == 0) keys.push_back("timeoutMs");
  return keys;
}

// The same idea for a job to insert. The first six names are left out whatever the job holds; the
// rest depend on whether their value is empty.
std::vector<std::string> GetJobKeysToRemove(const tw::Job& job) {
  std::vector<std::string> keys = {"statistics",        "status",
                                   "timePartitioning",  "rangePartitioning",
                                   "clustering",        "systemVariables"};
  const auto& query = job.configuration.query;
  if (query.default_dataset.project_id.empty() &&
      query.default_dataset.dataset_id.empty()) {
    keys.push_back("defaultDataset");
  }
  if (query.destination_table.project_id.empty() &&
      query.destination_table.dataset_id.empty() &&
      query.destination_table.table_id.empty()) {
    keys.push_back("destinationTable");
  }
  if (query.maximum_bytes_billed <= 0) keys.push_back("maximumBytesBilled");
  if (query.script_options.key_result_statement.value.empty()) {
    keys.push_back("keyResultStatement");
  }
  // An entirely empty reference is dropped as a whole. If it has a project or a job id it is kept,
  // and only an empty location is left out of it.
  if (job.job_reference.project_id.empty() &&
      job.job_reference.job_id.empty()) {
    keys.push_back("jobReference");
  } else if (job.job_reference.location.empty()) {
    keys.push_back("location");
  }
  if (query.destination_encryption_configuration.kms_key_name.empty()) {
    keys.push_back("destinationEncryptionConfiguration");
  }
  return keys;
}

// Gives "odbc_" and 32 hexadecimal digits, 37 characters in all. The generator is per thread, so
// callers on different threads need no lock.
std::string MakeQueryRequestId() {
  static constexpr char kHex[] = "0123456789abcdef";
  // Seeded from the random device once per thread: opening the device for
  // every statement cost more than the rest of building its request.
  thread_local internal::DefaultPRNG generator = internal::MakeDefaultPRNG();
  std::string id = "odbc_";
  for (int i = 0; i < 2; ++i) {
    auto bits = static_cast<std::uint64_t>(generator());
    for (int j = 0; j < 16; ++j) {
      // Takes the lowest four bits first: a value ending in 0x2F contributes "f" and then "2".
      // Sixteen rounds use up the 64 bits.
      id += kHex[bits & 0xF];
      bits >>= 4;
    }
  }
  return id;
}

namespace {

// Posts `request` as it is, with the retries a query gets.
odbc_internal::StatusRecordOr<tw::PostQueryResults> SendQuery(
    tw::TarnwellJobClient& client, const tw::PostQueryRequest& request,
    Options options, Sleeper sleeper) {
  TW_LOG(INFO) << "Query:: Request body: " << DebugText(request);
  // Each attempt sends the same request object, so a retry repeats the same request id instead of
  // looking like a new query.
  auto result = CallWithRetry(
      [&] { return client.Query(request, options); }, "Query",
      options.get<MaxRetriesOption>(), kRetryInitialDelayMs,
      kRetryMaximumDelayMs, kRetryScaling, std::move(sleeper));
  if (!result.ok()) {
    TW_LOG(WARNING) << "Query:: Request failed: " << result.status();
    return ConvertStatusToStatusRecord(result.status());
  }
  TW_LOG(INFO) << "Query:: Response body: " << RedactedModelJson(*result);
  return *std::move(result);
}

}  // namespace

odbc_internal::StatusRecordOr<tw::PostQueryResults> Query(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const tw::QueryRequest& query_request, Options options, Sleeper sleeper) {
  tw::PostQueryRequest request;
  request.project_id = project_id;
  request.query_request = query_request;
  // An id chosen by the caller is kept; one is made only when it is missing. This happens before
  // the retries begin, so all attempts share it.
  if (request.query_request.request_id.empty()) {
    request.query_request.request_id = MakeQueryRequestId();
  }
  // Computed from the caller's request, which gives the same list as the copy: the request id is
  // not among the members considered.
  request.json_keys_to_omit = GetQueryRequestKeysToRemove(query_request);
  return SendQuery(client, request, std::move(options), std::move(sleeper));
}

odbc_internal::StatusRecordOr<tw::PostQueryResults> Query(
    tw::TarnwellJobClient& client, const tw::PostQueryRequest& request,
    Options options, Sleeper sleeper) {
  // A request that already has its id and its list of omitted members goes
  // out as it is: its parameter values, as large as the data, are not
  // copied.
  if (!request.query_request.request_id.empty() &&
      request.json_keys_to_omit ==
          GetQueryRequestKeysToRemove(request.query_request)) {
    return SendQuery(client, request, std::move(options), std::move(sleeper));
  }
  // Rebuilds the request from its project and query alone. An id already set survives, a missing
  // one is made, and a list that does not match is replaced by the computed one.
  return Query(client, request.project_id, request.query_request,
               std::move(options), std::move(sleeper));
}

odbc_internal::StatusRecordOr<tw::Job> InsertJob(tw::TarnwellJobClient& client,
                                                 const std::string& project_id,
                                                 const tw::Job& job,
                                                 Options options,
                                                 Sleeper sleeper) {
  tw::InsertJobRequest request;
  request.project_id = project_id;
  request.job = job;
  // Computed from the job on each call, so callers do not pass a list of their own.
  request.json_keys_to_omit = GetJobKeysToRemove(job);
  TW_LOG(INFO) << "InsertJob:: Request body: " << DebugText(request);
  auto result = CallWithRetry(
      [&] { return client.InsertJob(request, options); }, "InsertJob",
      options.get<MaxRetriesOption>(), kRetryInitialDelayMs,
      kRetryMaximumDelayMs, kRetryScaling, std::move(sleeper));
  if (!result.ok()) {
    TW_LOG(WARNING) << "InsertJob:: Request failed: " << result.status();
    return ConvertStatusToStatusRecord(result.status());
  }
  TW_LOG(INFO) << "InsertJob: Response body: " << RedactedModelJson(*result);
  return *std::move(result);
}

// An empty location is passed on as it is; nothing here looks up where the job runs.
odbc_internal::StatusRecordOr<tw::Job> GetJob(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& job_id, const std::string& location, Options options,
    Sleeper sleeper) {
  tw::GetJobRequest request;
  request.project_id = project_id;
  request.job_id = job_id;
  request.location = location;
  TW_LOG(INFO) << "GetJob:: Request body: " << DebugText(request);
  auto result = CallWithRetry(
      [&] { return client.GetJob(request, options); }, "GetJob",
      options.get<MaxRetriesOption>(), kRetryInitialDelayMs,
      kRetryMaximumDelayMs, kRetryScaling, std::move(sleeper));
  if (!result.ok()) {
    TW_LOG(WARNING) << "GetJob:: Request failed: " << result.status();
    return ConvertStatusToStatusRecord(result.status());
  }
  TW_LOG(INFO) << "GetJob:: Response body: " << RedactedModelJson(*result);
  return *std::move(result);
}

// The returned job is the service's answer to the request; this function does not wait for the job
// to reach a final state.
odbc_internal::StatusRecordOr<tw::Job> CancelJob(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& job_id, const std::string& location, Options options,
    Sleeper sleeper) {
  tw::CancelJobRequest request;
  request.project_id = project_id;
  request.job_id = job_id;
  request.location = location;
  TW_LOG(INFO) << "CancelJob:: Request body: " << DebugText(request);
  auto result = CallWithRetry(
      [&] { return client.CancelJob(request, options); }, "CancelJob",
      options.get<MaxRetriesOption>(), kRetryInitialDelayMs,
      kRetryMaximumDelayMs, kRetryScaling, std::move(sleeper));
  if (!result.ok()) {
    TW_LOG(WARNING) << "CancelJob:: Request failed: " << result.status();
    return ConvertStatusToStatusRecord(result.status());
  }
  TW_LOG(INFO) << "CancelJob:: Response body: " << RedactedModelJson(*result);
  return *std::move(result);
}

odbc_internal::StatusRecordOr<std::vector<tw::ListFormatJob>> ListAllJobs(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& parent_job_id, Options options) {
  // Both ids are checked before anything is sent. make_pair turns the two messages, arrays of
  // different lengths, into plain pointers, which gives the pairs the one type the braced list
  // needs.
  for (const auto& check :
       {std::make_pair(&project_id, "project_id cannot be empty"),
        std::make_pair(&parent_job_id, "parent_job_id cannot be empty")}) {
    if (check.first->empty()) {
      TW_LOG(ERROR) << "ListAllJobs:: " << check.second;
      return ConvertStatusToStatusRecord(
          Status(StatusCode::kInvalidArgument, check.second));
    }
  }
  tw::ListJobsRequest request;
  request.project_id = project_id;
  request.parent_job_id = parent_job_id;
  request.all_users = false;
  // The size of one page, not a limit on the result: the loop below keeps every element the range
  // yields.
  request.max_results = 1000;
  request.projection = tw::Projection::Full();
  TW_LOG(INFO) << "ListAllJobs:: Request body: " << DebugText(request);
  std::vector<tw::ListFormatJob> jobs;
  for (auto& element : client.ListJobs(request, std::move(options))) {
    // One failed element ends the listing, and the jobs collected so far are dropped, so a caller
    // never takes a partial list for a full one.
    if (!element.ok()) {
      TW_LOG(ERROR) << "ListAllJobs:: " << element.status().message();
      return ConvertStatusToStatusRecord(element.status());
    }
    TW_LOG(INFO) << "ListAllJobs:: Response body: "
                 << RedactedModelJson(*element);
    jobs.push_back(*std::move(element));
  }
  return jobs;
}

odbc_internal::StatusRecordOr<tw::GetQueryResults> GetAllQueryResults(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& job_id, const std::string& location,
    std::int64_t timeout_ms, Options options, Sleeper sleeper,
    std::shared_ptr<internal::SteadyClock> clock,
    std::function<bool()> cancelled) {
  // A null clock selects the real one; passing a clock and a sleeper lets the whole loop run
  // without real waiting.
  if (!clock) clock = std::make_shared<internal::SteadyClock>();
  const auto sleep = Blocking(std::move(sleeper));
  tw::GetQueryResultsRequest request;
  request.project_id = project_id;
  request.job_id = job_id;
  request.location = location;
  // The same limit is given to the service with each request and measured here over the whole
  // loop.
  request.timeout = std::chrono::milliseconds(timeout_ms);
  tw::GetQueryResults merged;
  std::set<std::string> followed;
  // Used only while the job is unfinished: the wait doubles from the initial value up to the
  // maximum. Fetching further pages does not lengthen it.
  internal::ExponentialBackoffPolicy backoff(kQueryResultsInitialBackoff,
                                             kQueryResultsMaximumBackoff, 2.0);
  const auto start = clock->Now();
  const auto timeout = std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // A limit of 0 or less means none. The time covers waiting and paging together and is compared
    // before a request, so a call already under way is not cut short. With 5000, exactly 5000 ms
    // still passes and 5001 gives HYT00, the ODBC state for an expired timeout.
    if (timeout_ms > 0 && clock->Now() - start > timeout) {
      const auto message = absl::StrCat("The query timeout period of ",
                                        timeout_ms, "ms has expired");
      TW_LOG(ERROR) << "GetAllQueryResults:: " << message;
      return StatusRecord("HYT00", message);
    }
    // Asked once per pass, so a cancel that comes during a sleep or a request takes effect on the
    // next pass.
    if (cancelled && cancelled()) {
      TW_LOG(INFO) << "GetAllQueryResults:: Operation canceled";
      return StatusRecord("HY008", "Operation canceled");
    }
    // Comes before every request, the first one included, and in addition to the backoff below.
    sleep(kQueryResultsPause);
    auto page = client.QueryResults(request, options);
    if (!page.ok()) {
      TW_LOG(ERROR) << "GetAllQueryResults::QueryResults:: "
                    << page.status().message();
      return ConvertStatusToStatusRecord(page.status());
    }
    TW_LOG(INFO) << "GetAllQueryResults::QueryResults:: Response body: "
                 << PageDebugText(*page);
    // No results yet: the same request is sent again, its page token unchanged, after the time
    // limit and cancel checks have run once more.
    if (!page->job_complete && page->rows.empty()) {
      sleep(backoff.OnCompletion());
      continue;
    }
    // Copied first because the page may be moved into merged just below.
    const std::string token = page->page_token;
    // The first page with rows supplies the schema, totals and other fields; later pages add only
    // their rows. A finished page without rows is replaced by the next one.
    if (merged.rows.empty()) {
      merged = *std::move(page);
    } else if (!merged.rows.Append(page->rows)) {
      // Append refuses rows that would not fit. The call then fails as a whole rather than
      // returning a cut-off result.
      const Status too_large(StatusCode::kOutOfRange,
                             "The results are larger than 4 GiB");
      TW_LOG(ERROR) << "GetAllQueryResults:: " << too_large.message();
      return ConvertStatusToStatusRecord(too_large);
    }
    if (token.empty()) {
      // merged may still hold the token of the page it was taken from, which would tell the caller
      // that more rows remain.
      merged.page_token.clear();
      TW_LOG(INFO) << "GetAllQueryResults:: Request body: "
                   << DebugText(request);
      return merged;
    }
    // A token followed before would merge the same rows again, forever.
    if (!followed.insert(token).second || token == request.page_token) {
      // For example, tokens A, B and then A again: the third insert finds A already in the set and
      // the call ends here.
      const Status repeated(StatusCode::kInternal,
                            "Repeated page token in GetAllQueryResults");
      TW_LOG(ERROR) << "GetAllQueryResults:: " << repeated.message();
      return ConvertStatusToStatusRecord(repeated);
    }
    // Only the token changes between pages; project, job and location stay as they were set before
    // the loop.
    request.page_token = token;
  }
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
