/*
 * Turns the outcomes of a statement's requests into one tally, and the tally into the diagnostics
 * the call reports. Each outcome enters through RecordSetsSuccess or RecordSetFailure, which also
 * write the application's status array; the running state lives in the caller's ExecutionTally,
 * and nothing is kept here between calls. The predicates sort a failure by its SQLSTATE, message
 * and native error. EndTransaction wipes what was tallied so far. ArrayOutcome belongs at the end,
 * because it moves the kept records out of the tally.
 */
#include "cloud/odbc/tw_driver/internal/statement/execution_plan.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Makes ODBC's 1-based row number from a 0-based index, held at 2147483647 because an SQLULEN can
// exceed the 32-bit result.
std::int32_t RowNumberOf(SQLULEN index) {
  return static_cast<std::int32_t>(std::min<SQLULEN>(
      index + 1,
      static_cast<SQLULEN>(std::numeric_limits<std::int32_t>::max())));
}

// Keeps the record of a failed set within the bound.
void KeepSetRecord(SQLULEN index, StatusRecord failure,
                   ExecutionTally& tally) {
  // The lowest index wins whatever the order of failures: 7, then 3, then 5 leaves 3.
  if (tally.failed_sets == 0 || index < tally.first_failed) {
    tally.first_failed = index;
  }
  // Counts past the cap too, so that ArrayOutcome can tell how many records were not kept.
  ++tally.failed_sets;
  tally.any_error = true;
  // A copy, taken before the record is moved away below.
  tally.last_error = failure;
  if (tally.set_records.size() < kMaxSetRecords) {
    tally.set_records.push_back(std::move(failure));
  }
}

}  // namespace

void RecordSetFailure(const ExecutionPlan& plan, SQLULEN index,
                      StatusRecord failure, ExecutionTally& tally) {
  plan.SetStatus(index, SQL_PARAM_ERROR);
  // One set alone keeps the row unknown, as a statement without an array.
  if (plan.set_count > 1) failure.row_number = RowNumberOf(index);
  KeepSetRecord(index, std::move(failure), tally);
}

void RecordSetsSuccess(const ExecutionPlan& plan,
                       const std::vector<SQLULEN>& indexes,
                       QueryOutcome outcome, ExecutionTally& tally) {
  for (SQLULEN index : indexes) plan.SetStatus(index, SQL_PARAM_SUCCESS);
  tally.any_success = true;
  tally.succeeded_sets += indexes.size();
  // An absent count (-1) is unknown and adds nothing.
  if (outcome.results.num_dml_affected_rows >= 0) {
    // Starts from 0 instead of the -1 that means no count yet: counts of 3, -1 and 2 give 5.
    tally.affected_rows = std::max<std::int64_t>(tally.affected_rows, 0) +
                          outcome.results.num_dml_affected_rows;
  }
  tally.last = std::move(outcome);
}

bool IsSessionLost(const StatusRecord& failure) {
  // The message text is the only sign used, so the match depends on the service's wording.
  return absl::StrContains(failure.message, "Session not found");
}

bool IsRefusedStatement(const StatusRecord& failure) {
  const std::string& state = failure.sql_state;
  if (state == "HY008" || state == "HYT00" || state == "HYT01" ||
      state == "08S01") {
    return false;
  }
  return !IsSessionLost(failure);
}

bool MaySucceedInParts(const StatusRecord& failure) {
  return IsRefusedStatement(failure) && failure.native_error == 400;
}

void EndTransaction(ConnectionHandle* connection, const ExecutionPlan& plan,
                    SQLULEN index, StatusRecord failure,
                    ExecutionTally& tally) {
  connection->session.set_transaction_open(false);
  for (SQLULEN i = 0; i < plan.set_count; ++i) {
    // Overwrites sets already marked SQL_PARAM_SUCCESS; ignored sets keep the status they had.
    if (!plan.Ignored(i)) plan.SetStatus(i, SQL_PARAM_ERROR);
  }
  failure.message +=
      " (the service rolled back the open transaction: none of its changes "
      "were kept, this statement's included; the next statement begins a "
      "new transaction)";
  tally.any_success = false;
  tally.succeeded_sets = 0;
  tally.affected_rows = -1;
  tally.set_records.clear();
  // With the count at zero, KeepSetRecord below takes `index` as the first failure whatever was
  // recorded before.
  tally.failed_sets = 0;
  tally.transaction_ended = true;
  tally.stopped = true;
  if (plan.set_count > 1) failure.row_number = RowNumberOf(index);
  KeepSetRecord(index, std::move(failure), tally);
}

StatusRecord ArrayOutcome(const ExecutionPlan& plan, ExecutionTally& tally,
                          std::vector<StatusRecord>& posted) {
  if (!tally.any_error) return StatusRecord();
  posted = std::move(tally.set_records);
  tally.set_records.clear();
  // With 103 failures, 100 records are posted and this is 3.
  const SQLULEN unreported = tally.failed_sets - posted.size();
  if (unreported > 0) {
    posted.emplace_back("01S01", "Error in row: " +
                                     std::to_string(unreported) +
                                     " more parameter sets failed");
  }
  if (plan.set_count > 1 && plan.status == nullptr) {
    // The application has no other way to learn that sets failed: the
    // call fails, and its first record (the one most applications show)
    // says what was stored.
    const StatusRecord& first = posted.front();
    // If only index 2 of five sets failed, this reads "4 of 5 parameter sets were stored; row 3
    // failed first".
    StatusRecord summary(
        first.sql_state,
        std::to_string(tally.succeeded_sets) + " of " +
            std::to_string(tally.succeeded_sets + tally.failed_sets) +
            " parameter sets were stored; row " +
            std::to_string(RowNumberOf(tally.first_failed)) +
            " failed first: " + first.message,
        first.native_error);
    summary.row_number = RowNumberOf(tally.first_failed);
    posted.insert(posted.begin(), std::move(summary));
  } else if (tally.any_success) {
    return StatusRecord("01S01", "Error in row");
  }
  // The last failure is the one returned.
  if (unreported == 0) posted.pop_back();
  // Past the cap this failure is not in `posted`, so nothing was popped for it.
  return tally.last_error;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
