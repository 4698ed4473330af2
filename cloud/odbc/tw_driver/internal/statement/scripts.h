// Running a script (a text of several statements) and reaching its child
// jobs' results.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SCRIPTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SCRIPTS_H_

#include "cloud/odbc/tw_driver/internal/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/odbc/tw_driver/internal/statement_handle.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Posts the script and reads the parent job's complete results. Not built
// yet: "HYC00".
odbc_internal::StatusRecordOr<QueryResultsHolder> ExecuteScript(
    StatementHandle* statement,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request);

// Lists the script's child jobs into the statement's `child_jobs` and,
// when there are several, replaces `results` by the last child's. Not
// built yet: nothing listed, success.
odbc_internal::StatusRecord PopulateScriptChildJobs(
    StatementHandle* statement, QueryResultsHolder& results,
    const tarnwell_v2_minimal_internal::PostQueryRequest& request);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SCRIPTS_H_
