// What one execution of a statement works from (the text, the settings and
// the application's parameter arrays) and what its parameter sets add up
// to, shared by the ways the sets are sent: one request per set, or one
// per batch of sets (insert_batches.h).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_PLAN_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_PLAN_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// What every parameter set of one execution shares.
struct ExecutionPlan {
  std::string query;
  SQLULEN timeout_seconds = 0;
  std::string location;
  // The rows asked for in the answer to the query itself: a quick first
  // row, and no more than the row limit lets through.
  std::uint32_t first_page_rows = 0;
  // The dry run's statement type, or empty.
  std::string statement_type;
  std::vector<tarnwell_v2_minimal_internal::QueryParameter> parameters;
  const DescriptorHandle* apd = nullptr;
  const DescriptorHandle* ipd = nullptr;
  SQLULEN set_count = 1;
  SQLUSMALLINT* status = nullptr;
  SQLULEN* processed = nullptr;
  // The application's SQL_PARAM_PROCEED / SQL_PARAM_IGNORE per set; may be
  // null (every set proceeds).
  const SQLUSMALLINT* operations = nullptr;

  bool Ignored(SQLULEN index) const {
    return operations != nullptr && operations[index] == SQL_PARAM_IGNORE;
  }
  void SetStatus(SQLULEN index, SQLUSMALLINT value) const {
    if (status != nullptr) status[index] = value;
  }
  void SetProcessed(SQLULEN count) const {
    if (processed != nullptr) *processed = count;
  }
};

// What the parameter sets added up to.
struct ExecutionTally {
  bool any_error = false;
  bool any_success = false;
  odbc_internal::StatusRecord last_error;
  // -1 while no set has reported a count.
  std::int64_t affected_rows = -1;
  QueryOutcome last;
};

// Set `index` failed with `failure`.
void RecordSetFailure(const ExecutionPlan& plan, SQLULEN index,
                      odbc_internal::StatusRecord failure,
                      ExecutionTally& tally);

// Set `index` (or the batch of sets it starts) ran with `outcome`, whose
// count of affected rows adds to the total.
void RecordSetSuccess(const ExecutionPlan& plan, SQLULEN index,
                      QueryOutcome outcome, ExecutionTally& tally);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_PLAN_H_
