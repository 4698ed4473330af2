#include "cloud/odbc/tw_driver/internal/statement/execution_plan.h"

#include <algorithm>
#include <utility>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

void RecordSetFailure(const ExecutionPlan& plan, SQLULEN index,
                      odbc_internal::StatusRecord failure,
                      ExecutionTally& tally) {
  plan.SetStatus(index, SQL_PARAM_ERROR);
  tally.any_error = true;
  tally.last_error = std::move(failure);
}

void RecordSetSuccess(const ExecutionPlan& plan, SQLULEN index,
                      QueryOutcome outcome, ExecutionTally& tally) {
  plan.SetStatus(index, SQL_PARAM_SUCCESS);
  tally.any_success = true;
  // An absent count (-1) is unknown and adds nothing.
  if (outcome.results.num_dml_affected_rows >= 0) {
    tally.affected_rows = std::max<std::int64_t>(tally.affected_rows, 0) +
                          outcome.results.num_dml_affected_rows;
  }
  tally.last = std::move(outcome);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
