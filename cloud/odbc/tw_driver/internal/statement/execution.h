// Running a statement: one request per parameter set (or, for a plain
// INSERT of one VALUES tuple, one per batch of sets), the outcome added up
// over the sets, and the first result installed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/odbc/tw_driver/internal/statement/async_task.h"
#include "cloud/odbc/tw_driver/internal/statement/insert_batches.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/tarnwell/v2/minimal/internal/job.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The rows the first page of a statement's result holds at most: enough for
// a first rowset, few enough that the execution does not wait for a whole
// page of the service's own size. Later pages come at the service's size.
inline constexpr std::uint32_t kFirstPageRows = 1000;

// Executes the statement's text once per parameter set and installs the
// outcome; an INSERT that `PlanInsertBatches` accepts runs instead as one
// statement per batch of sets within `batch_limits` (insert_batches.h).
// Each request goes the same road: its request is built, submitted,
// waited for until the job is complete and the completed job installed
// (query_execution.h); the last successful set's result then becomes the
// statement's: a SELECT's first page as the result set (`STMT_CURSOR_OPEN`,
// the later pages read ahead), anything else `STMT_EXECUTED` ("SQL_NO_DATA"
// for data manipulation that touched no row). When every set fails, or the
// result cannot be read, the statement goes to `failure_state`.
// `from_param_data` says that data-at-execution values come from the bytes
// SQLPutData collected; a data-at-execution parameter otherwise gives the
// pseudo-state "SQL_NEED_DATA". `token`, when cancelled, ends a wait for
// the job, cancels it and gives "HY008" (as SQLCancel does through the
// statement's `cancel_requested`).
odbc_internal::StatusRecord ActuallyProcessExecute(
    StatementHandle* statement, StatementState failure_state,
    bool from_param_data, const CancelToken* token = nullptr,
    const InsertBatchLimits& batch_limits = InsertBatchLimits());

// Executes `statement_text` directly: escape clauses rewritten unless
// SQL_ATTR_NOSCAN is on, a dry run only when parameters are bound, then
// `ActuallyProcessExecute` with `STMT_ALLOCATED` as the failure state.
odbc_internal::StatusRecord ActuallyProcessExecDirect(
    StatementHandle* statement, const CancelToken* token = nullptr);

// Appends the records the last execution posted before its outcome (the
// statement's `execution_records`) to its diagnostics, and forgets them;
// the calls that report an execution's outcome do this first.
void PostExecutionRecords(StatementHandle* statement);

// The rows of `results` as a result set, cut to SQL_ATTR_MAX_ROWS when
// that is set and smaller.
odbc_internal::StatusRecordOr<ResultSet> ProcessQueryResultsWithMaxRows(
    StatementHandle* statement, const QueryResultsHolder& results);

// A copy of the statement's prepared job, if any.
std::optional<tarnwell_v2_minimal_internal::Job> GetPreparedJob(
    const StatementHandle& statement);

// "odbc_batch_" + the time in 100-nanosecond units since 1970 (UTC) + "_" +
// `index`. The time part grows strictly within the process, so no two
// requests share an id.
std::string MakeBatchRequestId(std::size_t index);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_H_
