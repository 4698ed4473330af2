/*
 * Hands out a copy of the child job at the back of the statement's list, or an HY000 record when
 * the list is empty.
 */
#include "cloud/odbc/tw_driver/internal/statement/child_jobs.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecordOr<ChildJob> GetNextJobData(
    const StatementHandle& statement) {
  if (statement.child_jobs.empty()) {
    return odbc_internal::StatusRecord("HY000", "No job data available");
  }
  return statement.child_jobs.back();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
