// The job operations of the service-client interface: run a query, insert
// a job (dry runs), cancel a job, list a script's child jobs, and collect
// every page of a query's results. Each logs its request and answer and
// turns client-library failures into records. Query, insert and cancel run
// through `CallWithRetry`.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_JOB_OPERATIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_JOB_OPERATIONS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/internal/clock.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_with_retry.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// The body keys a jobs.query request leaves out: "preserveNulls" always,
// and the unset default dataset, maximum bytes billed, maximum results and
// time-out.
std::vector<std::string> GetQueryRequestKeysToRemove(
    const tw::QueryRequest& request);

// The body keys a jobs.insert request leaves out: the parts the service
// fills ("statistics", "status", ...) always, and the unset parts of the
// query configuration and job reference.
std::vector<std::string> GetJobKeysToRemove(const tw::Job& job);

// "odbc_" followed by 32 random hexadecimal digits.
std::string MakeQueryRequestId();

// A request without a request id gets a fresh one, sent by every attempt,
// so the service runs the query once however often it is retried.
odbc_internal::StatusRecordOr<tw::PostQueryResults> Query(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const tw::QueryRequest& request, Options options, Sleeper sleeper = {});
// The same with the request's project and query; its key list is rebuilt.
odbc_internal::StatusRecordOr<tw::PostQueryResults> Query(
    tw::TarnwellJobClient& client, const tw::PostQueryRequest& request,
    Options options, Sleeper sleeper = {});

odbc_internal::StatusRecordOr<tw::Job> InsertJob(tw::TarnwellJobClient& client,
                                                 const std::string& project_id,
                                                 const tw::Job& job,
                                                 Options options,
                                                 Sleeper sleeper = {});

odbc_internal::StatusRecordOr<tw::Job> GetJob(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& job_id, const std::string& location, Options options,
    Sleeper sleeper = {});

odbc_internal::StatusRecordOr<tw::Job> CancelJob(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& job_id, const std::string& location, Options options,
    Sleeper sleeper = {});

// Every child job of `parent_job_id`, in service order.
odbc_internal::StatusRecordOr<std::vector<tw::ListFormatJob>> ListAllJobs(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& parent_job_id, Options options);

// The pause before every results call and the backoff while the job runs.
inline constexpr std::chrono::milliseconds kQueryResultsPause{200};
inline constexpr std::chrono::milliseconds kQueryResultsInitialBackoff{10};
inline constexpr std::chrono::milliseconds kQueryResultsMaximumBackoff{200};

// Pages through a job's results until it is complete and no page token is
// left, merging the rows into one answer. A positive `timeout_ms` that has
// passed on `clock` before a call gives HYT00; `cancelled` returning true
// before a call gives HY008. A page token equal to one already followed
// ends the call with an INTERNAL failure instead of asking again forever.
odbc_internal::StatusRecordOr<tw::GetQueryResults> GetAllQueryResults(
    tw::TarnwellJobClient& client, const std::string& project_id,
    const std::string& job_id, const std::string& location,
    std::int64_t timeout_ms, Options options, Sleeper sleeper = {},
    std::shared_ptr<internal::SteadyClock> clock = {},
    std::function<bool()> cancelled = {});

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_JOB_OPERATIONS_H_
