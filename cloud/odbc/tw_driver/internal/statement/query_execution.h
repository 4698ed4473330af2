// Running one query for a statement: posting it, keeping the job it made,
// and reading its first page of results; cancelling a job.
//
// Later pages are read by the result paging module through the statement's
// `job_reference`, `job_id`, `page_token` and `query_request`, which
// `FetchTWData` leaves describing the job whose first page it read.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_EXECUTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_EXECUTION_H_

#include <functional>
#include <memory>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/odbc/tw_driver/internal/statement_handle.h"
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

// Posts the statement's query and reads its first page. The answer's job
// reference becomes the statement's `job_reference` (and the project and
// location of its stored `query_request`), its job id `job_id` and its
// page token `page_token`. A statement without a `prepared_job` gets one
// built from the answer (job reference, statement type, schema), and its
// result columns are described from the answer's schema. While the job
// runs the first page is polled for; `cancelled` (or the statement's
// `cancel_requested`) returning true then cancels the job and gives "HY008"
// "Operation canceled".
odbc_internal::StatusRecordOr<QueryResultsHolder> FetchTWData(
    StatementHandle* statement,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request,
    const std::function<bool()>& cancelled = {});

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
