// Running a script (a text of several statements) and finding its child
// jobs, whose results SQLMoreResults reaches one by one.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SCRIPTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SCRIPTS_H_

#include <functional>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/odbc/tw_driver/internal/statement/job_wait.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Completes the installed results of a script whose job is complete: when
// a page follows the first, the holder's results become every page of the
// parent job merged (read under `limits`), and the statement keeps no page
// token (a script's results are read whole). Then lists the child jobs
// (`PopulateScriptChildJobs`). A read that stopped on a cancel ("HY008")
// also cancels the job being read; any failure gives its record.
odbc_internal::StatusRecord CompleteScriptResults(
    StatementHandle* statement, QueryResultsHolder& results,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request,
    const JobWaitLimits& limits);

// Appends to `child_jobs`, in the order the service lists them, every child
// of the holder's job whose evaluation kind is "STATEMENT" and whose
// statement type is not "CREATE_PROCEDURE", with the child's own job
// reference (the parent's project and location where the listing leaves
// them out). With two or more, the holder's results become the complete
// results of the last one (its count too for a statement that changes
// rows) and the IRD describes its columns. Without a connected client or a
// job reference in the holder nothing is done.
odbc_internal::StatusRecord PopulateScriptChildJobs(
    StatementHandle* statement, QueryResultsHolder& results,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request,
    const std::function<bool()>& cancelled = {});

// Whether a child of this statement type reports a count of affected rows
// that the statement takes: INSERT, UPDATE, DELETE and MERGE.
bool TakesChildRowCount(const std::string& statement_type);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SCRIPTS_H_
