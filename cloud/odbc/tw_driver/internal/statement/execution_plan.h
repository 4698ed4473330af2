// What one execution of a statement works from (the text, the settings and
// the application's parameter arrays) and what its parameter sets add up
// to, shared by the ways the sets are sent: one request per set, or one
// per batch of sets (insert_batches.h).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_PLAN_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_PLAN_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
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

class ConnectionHandle;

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
  // Whether a manual-commit transaction was open when the sets began.
  bool in_transaction = false;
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

// The records of failed sets an execution keeps; the sets failing after
// them are counted in one more record.
inline constexpr std::size_t kMaxSetRecords = 100;

// What the parameter sets added up to.
struct ExecutionTally {
  bool any_error = false;
  bool any_success = false;
  odbc_internal::StatusRecord last_error;
  // -1 while no set has reported a count.
  std::int64_t affected_rows = -1;
  QueryOutcome last;
  // The sets stored (or run) and those that failed.
  SQLULEN succeeded_sets = 0;
  SQLULEN failed_sets = 0;
  // The records of the failed sets in the order they failed, each with its
  // set's row number, at most kMaxSetRecords of them.
  std::vector<odbc_internal::StatusRecord> set_records;
  // The first failed set (0-based), once one failed.
  SQLULEN first_failed = 0;
  // Set when the service ended the open transaction: nothing of the
  // array is kept.
  bool transaction_ended = false;
  // Set when the execution stops before its last set (a cancel, the end
  // of the transaction).
  bool stopped = false;
};

// Set `index` failed with `failure`, which gets the set's row number.
void RecordSetFailure(const ExecutionPlan& plan, SQLULEN index,
                      odbc_internal::StatusRecord failure,
                      ExecutionTally& tally);

// Sets `indexes` (one request's) ran with `outcome`, whose count of
// affected rows adds to the total.
void RecordSetsSuccess(const ExecutionPlan& plan,
                       const std::vector<SQLULEN>& indexes,
                       QueryOutcome outcome, ExecutionTally& tally);

// Whether a failed request was refused by the service for what it says
// (its text or its values), rather than lost, canceled, timed out or sent
// to a session the service no longer has.
bool IsRefusedStatement(const odbc_internal::StatusRecord& failure);

// Whether the failure says that the service no longer has the session.
bool IsSessionLost(const odbc_internal::StatusRecord& failure);

// Whether a statement refused with `failure` might run in parts: the
// service refused it for its values (a 400), not for access or load.
bool MaySucceedInParts(const odbc_internal::StatusRecord& failure);

// `failure` ended the open transaction of `plan` (a refusal while one was
// open): every set that was to run reads SQL_PARAM_ERROR, nothing of the
// array counts as stored, the record (with its set's row number) says so,
// and the connection forgets the transaction, so that the next statement
// begins another.
void EndTransaction(ConnectionHandle* connection, const ExecutionPlan& plan,
                    SQLULEN index, odbc_internal::StatusRecord failure,
                    ExecutionTally& tally);

// The records an execution reports when some set failed: `posted` gets
// the records to post before the returned one. A single set returns its
// record; an array with a status array returns "01S01" "Error in row"
// beside successful sets, the last failure when none succeeded; an array
// without a status array fails (returning the last failure) with a first
// record that says how many sets were stored and which row failed first
// (the application cannot read the sets' outcome otherwise).
odbc_internal::StatusRecord ArrayOutcome(
    const ExecutionPlan& plan, ExecutionTally& tally,
    std::vector<odbc_internal::StatusRecord>& posted);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_PLAN_H_
