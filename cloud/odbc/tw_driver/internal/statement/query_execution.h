// Running one query for a statement: posting it, waiting for the job it
// made, installing the completed job's first page; cancelling a job.
//
// Later pages are read by the result paging module through the statement's
// `job_reference`, `job_id`, `page_token` and `query_request`, which
// `RunQuery` leaves describing the job whose first page it installed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_EXECUTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_EXECUTION_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/odbc/tw_driver/internal/statement/job_wait.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/job.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Runs the request through the connection's client with the connection's
// MaxRetries: "08S01" "Connection to the data source is broken" when not
// connected, "HY000" "Invalid or null TW Client within the connection
// handle" without a client. A connection without a session adopts the
// session the answer names.
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::PostQueryResults>
PostQueryWithoutResults(
    ConnectionHandle* connection,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request);
// The same through `client` with `options` (no session adoption).
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::PostQueryResults>
PostQueryWithoutResults(
    const std::shared_ptr<odbc_tarnwell_client_interface::ODBCTWClient>& client,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request,
    Options options);

// The steps of running one query for a statement, in order: submit the
// request, wait until its job is complete (job_wait.h), install the
// completed job's result. `RunQuery` is the three together.

// The limits of the statement's wait for a job: the time-out `timeout`
// counted from now on the connection's client clock, the statement's
// `cancel_requested` and `cancelled` (when set).
JobWaitLimits MakeStatementWaitLimits(const StatementHandle& statement,
                                      std::chrono::milliseconds timeout,
                                      std::function<bool()> cancelled = {});

// `request` without its query parameters, whose values can be as large as
// the data: what a statement keeps of a request it sent (paging, cancelling
// and scripts read its project, location, time-out and settings only).
tarnwell_v2_minimal_internal::PostQueryRequest RequestKeptByStatement(
    const tarnwell_v2_minimal_internal::PostQueryRequest& request);

// How long a submit that is already on the wire when its call is canceled
// or times out still waits for the service's answer, so that the call
// reports what the service did.
inline constexpr std::chrono::milliseconds kSubmitAnswerGrace{2000};

// Posts `request` (nothing when a cancel is already requested: "HY008").
// A cancel or time-out of the thread's call bound before the request is
// sent sends nothing; once it is on the wire the answer is awaited for
// `kSubmitAnswerGrace` more and, when it comes, returned as it is (the
// caller then sees the job's real state). Without an answer in that time
// the call fails with "HY008" (or "HYT00") saying that the statement had
// been sent and may have run.
// The answer's job becomes the statement's `job_reference` and `job_id`,
// and the request, moved to the project and location where that job runs
// and kept as `RequestKeptByStatement` does, its `query_request`, where
// paging and cancelling find them.
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::PostQueryResults>
SubmitQuery(StatementHandle* statement,
            const tarnwell_v2_minimal_internal::PostQueryRequest& request,
            const JobWaitLimits& limits);

// Makes the completed job the statement's current result: its page token
// the statement's `page_token`, its schema the description of the result
// columns (the IRD, also over a dry run's description), and a
// `prepared_job` built from it when the statement has none. The holder
// carries the first page, the count of affected rows and the job.
QueryResultsHolder InstallCompletedJob(StatementHandle* statement,
                                       CompletedJob completed);

// A query run to completion: its installed results and its statement type.
struct QueryOutcome {
  QueryResultsHolder results;
  std::string statement_type;
};

// Submit, wait, install; a script's results are then completed and its
// child jobs listed (scripts.h). `known_statement_type` is the dry run's
// (or empty). A wait ended by a cancel also cancels the job.
odbc_internal::StatusRecordOr<QueryOutcome> RunQuery(
    StatementHandle* statement,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request,
    const std::string& known_statement_type, const JobWaitLimits& limits);

// Asks the service to cancel the job, in the job's project (the
// connection's catalog when the reference names none) and location.
// Checks in order: "HY000" "Invalid or empty job id", "08S01" "Connection
// to the data source is broken", "HY000" "Invalid or null TW Client within
// the connection handle", "HY000" "Invalid or empty catalog in connection
// handle".
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::Job> CancelTWJob(
    ConnectionHandle* connection,
    const tarnwell_v2_minimal_internal::JobReference& job);

// "HY008" "Operation canceled".
odbc_internal::StatusRecord MakeCanceledRecord();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_EXECUTION_H_
