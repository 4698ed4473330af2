// The child job of a script that is current.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_CHILD_JOBS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_CHILD_JOBS_H_

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// A copy of the last element of `child_jobs`; "HY000" "No job data
// available" when there is none.
odbc_internal::StatusRecordOr<ChildJob> GetNextJobData(
    const StatementHandle& statement);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_CHILD_JOBS_H_
