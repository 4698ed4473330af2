// Parameter arrays on a plain INSERT of one VALUES tuple (values_insert.h)
// sent as one statement per batch of parameter sets: the tuple repeated
// once per set of the batch, the sets' positional values in order, each
// tuple's parameters typed as the preparation of the single tuple typed
// them (no dry run per batch).
//
// A batch's rows land together or not at all, so the sets are counted per
// batch: each set of a batch that ran reads SQL_PARAM_SUCCESS; the first
// batch that fails (in the service, or because a value of one of its sets
// cannot be converted) marks each of its sets SQL_PARAM_ERROR, its
// diagnostic carries the batch's first set as its row number, and nothing
// after it is sent: those sets read SQL_PARAM_UNUSED. Sets the application
// marked SQL_PARAM_IGNORE are left out of the batches (SQL_PARAM_UNUSED).
// The processed count is the sets of the batches sent or failed. Each
// batch has its own request id (that of its first set), which the client's
// retries of it repeat, so a retried batch inserts once.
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
// the statuses and the processed count and adding the outcome to `tally`.
// When a batch fails after others ran, its record is also put in the
// statement's `execution_records`, to be reported before "01S01". Returns
// only a data-at-execution parameter's "SQL_NEED_DATA", before anything is
// sent.
odbc_internal::StatusRecord RunInsertBatches(
    StatementHandle* statement, const ExecutionPlan& plan,
    const ValuesInsert& insert, bool from_param_data,
    const std::function<bool()>& cancelled, const InsertBatchLimits& limits,
    ExecutionTally& tally);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_INSERT_BATCHES_H_
