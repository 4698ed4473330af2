// Parameter arrays on a plain INSERT of one VALUES tuple (values_insert.h)
// sent as one statement per batch of parameter sets: the tuple repeated
// once per set of the batch, the sets' positional values in order, each
// tuple's parameters typed as the preparation of the single tuple typed
// them (no dry run per batch).
//
// A batch's rows land together or not at all. A batch the service refuses
// for its values is sent again in halves, and halves of those, down to
// single sets, so that the outcome is that of each set run alone: every
// set that runs alone is stored (SQL_PARAM_SUCCESS), every set refused
// alone reads SQL_PARAM_ERROR with a record of its own, and a set whose
// values cannot be converted fails alone. Processing goes on to the last
// set. A refusal in manual-commit mode ends the service's transaction:
// then no set is kept and the array stops. A cancel stops it too; the
// sets not run read SQL_PARAM_UNUSED. Sets the application marked
// SQL_PARAM_IGNORE are left out of the batches (SQL_PARAM_UNUSED). Each
// request has its own request id (that of its first set), which the
// client's retries of it repeat, so a retried batch inserts once.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_INSERT_BATCHES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_INSERT_BATCHES_H_

#include <cstddef>
#include <functional>
#include <optional>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/statement/execution_plan.h"
#include "cloud/odbc/tw_driver/internal/statement/values_insert.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class StatementHandle;

// The parameters one batch carries at most.
inline constexpr std::size_t kMaxBatchParameters = 10000;
// The size a batch's request may reach, counted as the query text and the
// parameters' JSON; a batch closes before a set would pass it.
inline constexpr std::size_t kMaxBatchRequestBytes = 8u << 20;

// What closes a batch (whichever comes first). A batch holds at least one
// set, whatever its size.
struct InsertBatchLimits {
  std::size_t max_parameters = kMaxBatchParameters;
  std::size_t max_request_bytes = kMaxBatchRequestBytes;
};

// The INSERT to batch, when the execution of `plan` runs as batches: more
// than one parameter set, a text of the form of values_insert.h whose
// markers are exactly the plan's parameters, all positional, and a
// statement the preparation found to be an INSERT (or did not type).
std::optional<ValuesInsert> PlanInsertBatches(const ExecutionPlan& plan);

// Runs the sets of `plan` as batches of `insert` within `limits`, writing
// the statuses and the processed count and adding the outcome, with the
// failed sets' records, to `tally`. The statuses start as
// SQL_PARAM_UNUSED. With `from_param_data` the data-at-execution values
// come from the statement's `data_at_exec_values`; without, a set with
// one gives "SQL_NEED_DATA" (the execution asks before running any set).
odbc_internal::StatusRecord RunInsertBatches(
    StatementHandle* statement, const ExecutionPlan& plan,
    const ValuesInsert& insert, bool from_param_data,
    const std::function<bool()>& cancelled, const InsertBatchLimits& limits,
    ExecutionTally& tally);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_INSERT_BATCHES_H_
