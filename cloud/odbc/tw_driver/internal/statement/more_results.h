// Moving a script's statement to the result of its next child job.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_MORE_RESULTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_MORE_RESULTS_H_

#include <functional>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Reads the complete results of the current child job (the last element of
// `child_jobs`) from its own job reference and makes them the statement's:
// a SELECT child's rows (cut to SQL_ATTR_MAX_ROWS) become the result set
// with the cursor open; any other child leaves the statement executed, its
// count of affected rows (INSERT, UPDATE, DELETE, MERGE; -1 when unknown)
// the one SQLRowCount reports. The IRD describes the child's columns. A
// failed read leaves the statement executed without a cursor; a read that
// `cancelled` (or `cancel_requested`) stops gives "HY008", cancels the
// child's job and leaves the state to the caller. With no child left:
// "HY000" "No more result sets available" and the statement allocated.
odbc_internal::StatusRecord ActuallyGetMoreResults(
    StatementHandle* statement, const std::function<bool()>& cancelled = {});

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_MORE_RESULTS_H_
