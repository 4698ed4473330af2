#include "cloud/odbc/tw_driver/internal/statement/execution.h"

#include "cloud/odbc/tw_driver/internal/storage_read/storage_read_path.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/job_operations.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/child_jobs.h"
#include "cloud/odbc/tw_driver/internal/statement/data_at_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/execution_plan.h"
#include "cloud/odbc/tw_driver/internal/statement/insert_batches.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"
#include "cloud/odbc/tw_driver/internal/statement/service_statement_text.h"
#include "cloud/odbc/tw_driver/internal/statement/transactions.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

bool IsDataManipulation(const std::string& type) {
  return type == "UPDATE" || type == "INSERT" || type == "DELETE" ||
         type == "MERGE";
}

StatusRecord Logged(const char* context, StatusRecord record) {
  TW_LOG(ERROR) << context << record.message;
  return record;
}

// The parameter mode of a request: named when the dry run named the
// parameters, else positional.
std::string ModeOf(const std::vector<tw::QueryParameter>& parameters) {
  for (const auto& p : parameters) {
    if (!p.name.empty()) return "NAMED";
  }
  return "POSITIONAL";
}

}  // namespace

std::string MakeBatchRequestId(std::size_t index) {
  static std::atomic<std::int64_t> last{0};
  const auto now = std::chrono::duration_cast<
      std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
      std::chrono::system_clock::now().time_since_epoch());
  std::int64_t stamp = now.count();
  std::int64_t previous = last.load();
  // Strictly later than every id made before in this process.
  while (true) {
    const std::int64_t next = std::max(stamp, previous + 1);
    if (last.compare_exchange_weak(previous, next)) {
      stamp = next;
      break;
    }
  }
  return "odbc_batch_" + std::to_string(stamp) + "_" + std::to_string(index);
}

void PostExecutionRecords(StatementHandle* statement) {
  for (const StatusRecord& record : statement->execution_records) {
    statement->diagnostics.AddStatusRecord(record);
  }
  statement->execution_records.clear();
}

std::optional<tw::Job> GetPreparedJob(const StatementHandle& statement) {
  return statement.prepared_job;
}

StatusRecordOr<ResultSet> ProcessQueryResultsWithMaxRows(
    StatementHandle* statement, const QueryResultsHolder& results) {
  auto result_set = ProcessQueryResults(results.results);
  if (!result_set.ok()) return result_set;
  auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) return max_rows.record_or_success();
  if (*max_rows != 0 && *max_rows < result_set->rows.size()) {
    result_set->rows.Truncate(static_cast<std::size_t>(*max_rows));
  }
  return result_set;
}

namespace {

// A new execution replaces the old result, its page reading and the
// script children it left.
void ResetForExecution(StatementHandle* statement) {
  statement->state = STMT_EXECUTING;
  statement->DropPagePrefetch();
  statement->result_set = ResultSet();
  statement->page_token.clear();
  statement->child_jobs.clear();
  statement->execution_records.clear();
}

StatusRecordOr<ExecutionPlan> PlanExecution(StatementHandle* statement) {
  ExecutionPlan plan;
  plan.query = statement->statement_text;
  auto timeout = statement->GetAttribute(SQL_ATTR_QUERY_TIMEOUT);
  if (!timeout.ok()) return timeout.record_or_success();
  plan.timeout_seconds = *timeout;
  auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) return max_rows.record_or_success();
  plan.first_page_rows = kFirstPageRows;
  if (*max_rows != 0 && *max_rows < kFirstPageRows) {
    plan.first_page_rows = static_cast<std::uint32_t>(*max_rows);
  }
  if (auto job = GetPreparedJob(*statement)) {
    plan.location = job->job_reference.location;
    plan.statement_type = job->statistics.job_query_stats.statement_type;
  } else {
    plan.location = statement->connection->dsn_configuration.SessionLocation;
  }
  plan.parameters = statement->parameters;
  plan.apd = statement->GetDescriptorHandle(kApplicationParamDescriptor);
  DescriptorHandle* ipd =
      statement->GetDescriptorHandle(kImplementationParamDescriptor);
  plan.ipd = ipd;
  if (!plan.parameters.empty() && plan.apd->header.array_size > 1) {
    plan.set_count = plan.apd->header.array_size;
  }
  plan.status = ipd->header.array_status_ptr;
  plan.processed = ipd->header.rows_processed_ptr;
  if (!plan.parameters.empty()) {
    plan.operations = plan.apd->header.array_status_ptr;
  }
  return plan;
}

// The request of parameter set `index`: the connection's query settings,
// and with parameters their values for this set and the set's request id.
StatusRecordOr<tw::PostQueryRequest> BuildSetRequest(
    const StatementHandle& statement, const ExecutionPlan& plan,
    SQLULEN index, bool from_param_data, const CollectedValues* collected) {
  tw::PostQueryRequest request = ConstructPostQueryRequest(
      *statement.connection, plan.query, plan.timeout_seconds, plan.location);
  request.query_request.max_results = plan.first_page_rows;
  if (plan.parameters.empty()) return request;
  std::vector<tw::QueryParameter> filled = plan.parameters;
  StatusRecord built = ConstructPositionalQueryParams(
      *plan.apd, *plan.ipd, filled, from_param_data, index, collected);
  if (!built.IsEmpty()) return built;
  request.query_request.parameter_mode = ModeOf(filled);
  request.query_request.query_parameters = std::move(filled);
  request.query_request.request_id = MakeBatchRequestId(index);
  // Complete as sent, so the call sends it without copying its values.
  request.json_keys_to_omit =
      odbc_tarnwell_client_interface::GetQueryRequestKeysToRemove(
          request.query_request);
  return request;
}

// Makes the last successful set's result the statement's: a cursor over
// its first page for a SELECT (or a script whose current child is one),
// else an executed statement without result columns.
StatusRecord InstallExecutionResult(StatementHandle* statement,
                                    StatementState failure_state,
                                    ExecutionTally& tally) {
  tally.last.results.num_dml_affected_rows = tally.affected_rows;
  statement->query_results = std::move(tally.last.results);
  QueryResultsHolder& results = statement->query_results;
  statement->dml_affected_rows = tally.affected_rows;
  const std::string& statement_type = tally.last.statement_type;
  std::string child_type;
  if (statement_type == "SCRIPT" && !statement->child_jobs.empty()) {
    auto next = GetNextJobData(*statement);
    if (!next.ok()) {
      return Logged("ActuallyProcessExecute:: ", next.record_or_success());
    }
    child_type = next->statement_type;
  }
  auto result_set = ProcessQueryResultsWithMaxRows(statement, results);
  const FirstAnswer first_answer = FirstAnswerOf(results);
  results.DropRows();
  if (!result_set.ok()) {
    statement->state = failure_state;
    return Logged("ActuallyProcessExecute::ProcessQueryResultsWithMaxRows::",
                  result_set.record_or_success());
  }
  if (statement_type == "SELECT" ||
      (statement_type == "SCRIPT" && child_type == "SELECT")) {
    statement->result_set = std::move(*result_set);
    statement->state = STMT_CURSOR_OPEN;
    StartStorageReadIfLarge(statement, first_answer, statement_type);
    return StatusRecord();
  }
  statement->GetDescriptorHandle(kImplementationRowDescriptor)
      ->UnbindAllDescriptorRecordsFrom(0);
  statement->state = STMT_EXECUTED;
  if ((IsDataManipulation(statement_type) || IsDataManipulation(child_type)) &&
      tally.affected_rows == 0) {
    TW_LOG(WARNING) << "ActuallyProcessExecute::No data found";
    return StatusRecord(odbc_internal::kSqlNoDataState, "No data found");
  }
  return StatusRecord();
}

// No set ran (the application marked every one SQL_PARAM_IGNORE): the
// statement is executed without a result, and nothing was sent.
void InstallNothingRun(StatementHandle* statement) {
  statement->query_results = QueryResultsHolder();
  statement->dml_affected_rows = 0;
  statement->GetDescriptorHandle(kImplementationRowDescriptor)
      ->UnbindAllDescriptorRecordsFrom(0);
  statement->state = STMT_EXECUTED;
}

// Whether the application marked every parameter set of the APD
// SQL_PARAM_IGNORE.
bool EverySetIgnored(const DescriptorHandle& apd) {
  const SQLUSMALLINT* operations = apd.header.array_status_ptr;
  if (operations == nullptr) return false;
  const SQLULEN count = apd.header.array_size > 1 ? apd.header.array_size : 1;
  for (SQLULEN i = 0; i < count; ++i) {
    if (operations[i] != SQL_PARAM_IGNORE) return false;
  }
  return true;
}

// Starts reading the pages after the first one while the application
// fetches from it.
void StartReadAhead(StatementHandle* statement) {
  if (statement->state == STMT_CURSOR_OPEN) StartPagePrefetch(statement);
}

// Sends the sets one request each, in order; a failed set does not stop
// the others (a canceled one does, and so does a refusal that ended the
// service's transaction). Returns only a data-at-execution parameter's
// "SQL_NEED_DATA".
StatusRecord RunEachSet(StatementHandle* statement, const ExecutionPlan& plan,
                        bool from_param_data,
                        const std::function<bool()>& cancelled,
                        ExecutionTally& tally) {
  const CollectedValues* collected =
      from_param_data ? &statement->data_at_exec_values : nullptr;
  // Sets sent or refused; ignored sets do not count.
  SQLULEN done = 0;
  for (SQLULEN i = 0; i < plan.set_count; ++i) {
    if (plan.Ignored(i)) continue;
    auto request =
        BuildSetRequest(*statement, plan, i, from_param_data, collected);
    if (!request.ok()) {
      StatusRecord failure = request.record_or_success();
      if (failure.sql_state == odbc_internal::kSqlNeedDataState) {
        return failure;
      }
      TW_LOG(ERROR) << "ActuallyProcessExecute::"
                       "ConstructPositionalQueryParams::"
                    << failure.message;
      ++done;
      plan.SetProcessed(done);
      RecordSetFailure(plan, i, std::move(failure), tally);
      continue;
    }
    statement->query_request = RequestKeptByStatement(*request);
    const JobWaitLimits limits = MakeStatementWaitLimits(
        *statement, request->query_request.timeout, cancelled);
    auto outcome = RunQuery(statement, *request, plan.statement_type, limits);
    ++done;
    plan.SetProcessed(done);
    if (!outcome.ok()) {
      StatusRecord failure = outcome.record_or_success();
      TW_LOG(ERROR) << "ActuallyProcessExecute::RunQuery:: "
                    << failure.message;
      if (plan.in_transaction && IsRefusedStatement(failure)) {
        EndTransaction(statement->connection, plan, i, std::move(failure),
                       tally);
        break;
      }
      const bool canceled = failure.sql_state == "HY008";
      RecordSetFailure(plan, i, std::move(failure), tally);
      // A canceled set ends the execution.
      if (canceled) break;
      continue;
    }
    RecordSetsSuccess(plan, {i}, *std::move(outcome), tally);
  }
  return StatusRecord();
}

// The sets that run: those the application does not ignore.
SQLULEN SetsToRun(const ExecutionPlan& plan) {
  SQLULEN sets = 0;
  for (SQLULEN i = 0; i < plan.set_count; ++i) {
    if (!plan.Ignored(i)) ++sets;
  }
  return sets;
}

}  // namespace

StatusRecord ActuallyProcessExecute(StatementHandle* statement,
                                    StatementState failure_state,
                                    bool from_param_data,
                                    const CancelToken* token,
                                    const InsertBatchLimits& batch_limits) {
  ResetForExecution(statement);
  // A statement prepared before a COMMIT or ROLLBACK still runs inside a
  // transaction in manual-commit mode.
  StatusRecord begun = BeginTransactionIfNeeded(statement->connection);
  if (!begun.IsEmpty()) {
    statement->state = failure_state;
    return Logged("ActuallyProcessExecute::BeginTransactionIfNeeded:: ", begun);
  }
  auto planned = PlanExecution(statement);
  if (!planned.ok()) {
    return Logged("ActuallyProcessExecute::GetAttribute::",
                  planned.record_or_success());
  }
  ExecutionPlan& plan = *planned;
  plan.in_transaction = statement->connection->session.transaction_open();
  plan.SetProcessed(0);
  // Every data-at-execution value of the array is asked for before any set
  // is sent, so that no set runs twice.
  if (!from_param_data &&
      NextAtExecution(*plan.apd, plan.parameters.size(), plan.set_count,
                      std::nullopt)) {
    TW_LOG(INFO) << "ActuallyProcessExecute:: A parameter requires "
                    "data-at-execution.";
    return StatusRecord(
        odbc_internal::kSqlNeedDataState,
        "The bound param is set for SQL_DATA_AT_EXEC/SQL_LEN_DATA_AT_EXEC");
  }
  // Each set's outcome replaces this.
  for (SQLULEN i = 0; i < plan.set_count; ++i) {
    plan.SetStatus(i, SQL_PARAM_UNUSED);
  }
  const std::function<bool()> cancelled = [token] {
    return token != nullptr && token->cancelled();
  };

  ExecutionTally tally;
  const std::optional<ValuesInsert> batched = PlanInsertBatches(plan);
  StatusRecord stopped =
      batched ? RunInsertBatches(statement, plan, *batched, from_param_data,
                                 cancelled, batch_limits, tally)
              : RunEachSet(statement, plan, from_param_data, cancelled, tally);
  // Only a data-at-execution parameter stops the sets.
  if (!stopped.IsEmpty()) return stopped;
  // The end of the transaction decided every set.
  if (tally.transaction_ended) plan.SetProcessed(SetsToRun(plan));
  std::vector<StatusRecord> posted;
  StatusRecord outcome = ArrayOutcome(plan, tally, posted);
  statement->execution_records.insert(statement->execution_records.end(),
                                      posted.begin(), posted.end());
  if (!tally.any_success && tally.any_error) {
    statement->state = failure_state;
    return outcome;
  }
  if (!tally.any_success) {
    InstallNothingRun(statement);
    return StatusRecord();
  }
  StatusRecord installed =
      InstallExecutionResult(statement, failure_state, tally);
  // Failed sets say more than a count of no rows.
  if (installed.sql_state == odbc_internal::kSqlNoDataState &&
      !outcome.IsEmpty()) {
    return outcome;
  }
  if (!installed.IsEmpty()) return installed;
  StartReadAhead(statement);
  return outcome;
}

StatusRecord ActuallyProcessExecDirect(StatementHandle* statement,
                                       const CancelToken* token) {
  statement->state = STMT_EXECUTING;
  std::string text = statement->statement_text;
  auto noscan = statement->GetAttribute(SQL_ATTR_NOSCAN);
  if (!noscan.ok() || *noscan != SQL_NOSCAN_ON) {
    auto rewritten =
        ServiceStatementText(text, statement->connection->QueryProject());
    if (!rewritten.ok()) {
      statement->state = STMT_ALLOCATED;
      return Logged("ActuallyProcessExecDirect::ServiceStatementText:: ",
                    rewritten.record_or_success());
    }
    text = *std::move(rewritten);
    statement->statement_text = text;
  }
  // Executed directly, the statement is not prepared for SQLExecute.
  statement->is_prepared = false;
  DescriptorHandle* apd =
      statement->GetDescriptorHandle(kApplicationParamDescriptor);
  if (apd->HasRecord(1) && EverySetIgnored(*apd)) {
    // Nothing to run: not even the dry run is sent.
    statement->prepared_job.reset();
    statement->parameters.clear();
    DescriptorHandle* ipd =
        statement->GetDescriptorHandle(kImplementationParamDescriptor);
    if (ipd->header.array_status_ptr != nullptr) {
      const SQLULEN count =
          apd->header.array_size > 1 ? apd->header.array_size : 1;
      for (SQLULEN i = 0; i < count; ++i) {
        ipd->header.array_status_ptr[i] = SQL_PARAM_UNUSED;
      }
    }
    if (ipd->header.rows_processed_ptr != nullptr) {
      *ipd->header.rows_processed_ptr = 0;
    }
    ResetForExecution(statement);
    InstallNothingRun(statement);
    return StatusRecord();
  }
  if (apd->HasRecord(1)) {
    // Bound parameters need the dry run's parameter list; the text is
    // already rewritten.
    StatusRecord prepared = statement->PrepareQuery(text, false);
    if (!prepared.IsEmpty()) {
      statement->state = STMT_ALLOCATED;
      return Logged("ActuallyProcessExecDirect::PrepareQuery:: ", prepared);
    }
  } else {
    StatusRecord begun = BeginTransactionIfNeeded(statement->connection);
    if (!begun.IsEmpty()) {
      statement->state = STMT_ALLOCATED;
      return Logged("ActuallyProcessExecDirect::BeginTransactionIfNeeded:: ",
                    begun);
    }
    statement->prepared_job.reset();
    statement->parameters.clear();
    statement->GetDescriptorHandle(kImplementationParamDescriptor)
        ->UnbindAllDescriptorRecordsFrom(0);
    statement->GetDescriptorHandle(kImplementationRowDescriptor)
        ->UnbindAllDescriptorRecordsFrom(0);
  }
  return ActuallyProcessExecute(statement, STMT_ALLOCATED, false, token);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
