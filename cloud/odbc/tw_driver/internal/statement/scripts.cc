#include "cloud/odbc/tw_driver/internal/statement/scripts.h"

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/unimplemented_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecordOr<QueryResultsHolder> ExecuteScript(
    StatementHandle* /*statement*/,
    const tarnwell_v2_minimal_internal::PostQueryRequest& /*request*/) {
  TW_LOG(ERROR) << "ExecuteScript:: Optional feature not implemented";
  return MakeNotImplementedRecord();
}

odbc_internal::StatusRecord PopulateScriptChildJobs(
    StatementHandle* /*statement*/, QueryResultsHolder& /*results*/,
    const tarnwell_v2_minimal_internal::PostQueryRequest& /*request*/) {
  return odbc_internal::MakeSuccessStatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
