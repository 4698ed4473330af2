#include "cloud/odbc/tw_driver/internal/statement/execution.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/sql_token_scanner.h"
#include "cloud/odbc/tw_driver/internal/statement/child_jobs.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"
#include "cloud/odbc/tw_driver/internal/statement/scripts.h"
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
    result_set->rows.resize(static_cast<std::size_t>(*max_rows));
  }
  return result_set;
}

StatusRecord ActuallyProcessExecute(StatementHandle* statement,
                                    StatementState failure_state,
                                    bool from_param_data,
                                    const CancelToken* token) {
  // A new execution replaces the old result, its page reading and the
  // script children it left.
  statement->state = STMT_EXECUTING;
  statement->DropPagePrefetch();
  statement->result_set = ResultSet();
  statement->page_token.clear();
  statement->child_jobs.clear();
  const std::string query = statement->statement_text;
  // A statement prepared before a COMMIT or ROLLBACK still runs inside a
  // transaction in manual-commit mode.
  StatusRecord begun = BeginTransactionIfNeeded(statement->connection);
  if (!begun.IsEmpty()) {
    statement->state = failure_state;
    return Logged("ActuallyProcessExecute::BeginTransactionIfNeeded:: ", begun);
  }

  auto timeout = statement->GetAttribute(SQL_ATTR_QUERY_TIMEOUT);
  if (!timeout.ok()) {
    return Logged("ActuallyProcessExecute::GetAttribute::",
                  timeout.record_or_success());
  }
  std::string location;
  std::string statement_type;
  if (auto job = GetPreparedJob(*statement)) {
    location = job->job_reference.location;
    statement_type = job->statistics.job_query_stats.statement_type;
  } else {
    location = statement->connection->dsn_configuration.SessionLocation;
  }

  const std::vector<tw::QueryParameter> parameters = statement->parameters;
  DescriptorHandle* apd =
      statement->GetDescriptorHandle(kApplicationParamDescriptor);
  DescriptorHandle* ipd =
      statement->GetDescriptorHandle(kImplementationParamDescriptor);
  SQLULEN count = 1;
  if (!parameters.empty() && apd->header.array_size > 1) {
    count = apd->header.array_size;
  }
  SQLUSMALLINT* status = ipd->header.array_status_ptr;
  SQLULEN* processed = ipd->header.rows_processed_ptr;
  if (processed != nullptr) *processed = 0;

  const std::function<bool()> cancelled = [token] {
    return token != nullptr && token->cancelled();
  };
  bool any_error = false;
  bool any_success = false;
  StatusRecord last_error;
  // -1 while no set has reported a count.
  std::int64_t total = -1;
  QueryResultsHolder last_results;
  tw::PostQueryRequest request;
  bool ran_as_script = false;
  for (SQLULEN i = 0; i < count; ++i) {
    request = ConstructPostQueryRequest(*statement->connection, query, *timeout,
                                        location);
    if (!parameters.empty()) {
      std::vector<tw::QueryParameter> filled = parameters;
      StatusRecord built = ConstructPositionalQueryParams(*apd, *ipd, filled,
                                                          from_param_data, i);
      if (built.sql_state == odbc_internal::kSqlNeedDataState) {
        return built;
      }
      if (!built.IsEmpty()) {
        TW_LOG(ERROR) << "ActuallyProcessExecute::"
                         "ConstructPositionalQueryParams::"
                      << built.message;
        if (status != nullptr) status[i] = SQL_PARAM_ERROR;
        if (processed != nullptr) *processed = i + 1;
        any_error = true;
        last_error = std::move(built);
        continue;
      }
      request.query_request.parameter_mode = ModeOf(filled);
      request.query_request.query_parameters = std::move(filled);
      request.query_request.request_id = MakeBatchRequestId(i);
    }
    statement->query_request = request;
    ran_as_script = statement_type == "SCRIPT";
    auto outcome = ran_as_script ? ExecuteScript(statement, request, cancelled)
                                 : FetchTWData(statement, request, cancelled);
    if (processed != nullptr) *processed = i + 1;
    if (!outcome.ok()) {
      StatusRecord failure = outcome.record_or_success();
      TW_LOG(ERROR) << "ActuallyProcessExecute::FetchTWData:: "
                    << failure.message;
      if (status != nullptr) status[i] = SQL_PARAM_ERROR;
      any_error = true;
      last_error = std::move(failure);
      // A canceled set ends the execution.
      if (last_error.sql_state == "HY008") break;
      continue;
    }
    any_success = true;
    if (status != nullptr) status[i] = SQL_PARAM_SUCCESS;
    // An absent count (-1) is unknown and adds nothing.
    if (outcome->num_dml_affected_rows >= 0) {
      total = std::max<std::int64_t>(total, 0) + outcome->num_dml_affected_rows;
    }
    last_results = std::move(*outcome);
  }
  if (!any_success && any_error) {
    statement->state = failure_state;
    return last_error;
  }

  last_results.num_dml_affected_rows = total;
  statement->query_results = last_results;
  statement->dml_affected_rows = total;
  if (statement_type.empty() && statement->prepared_job.has_value()) {
    statement_type =
        statement->prepared_job->statistics.job_query_stats.statement_type;
  }
  std::string child_type;
  if (statement_type == "SCRIPT") {
    // A script known only from the answer (no dry run) was run as a plain
    // query: its children are listed now. ExecuteScript lists them itself.
    if (!ran_as_script) {
      StatusRecord children =
          PopulateScriptChildJobs(statement, last_results, request, cancelled);
      if (!children.IsEmpty()) {
        statement->state = failure_state;
        return Logged("ActuallyProcessExecute::PopulateScriptChildJobs:: ",
                      children);
      }
    }
    if (!statement->child_jobs.empty()) {
      auto next = GetNextJobData(*statement);
      if (!next.ok()) {
        return Logged("ActuallyProcessExecute:: ", next.record_or_success());
      }
      child_type = next->statement_type;
    }
  }
  auto result_set = ProcessQueryResultsWithMaxRows(statement, last_results);
  if (!result_set.ok()) {
    statement->state = failure_state;
    return Logged("ActuallyProcessExecute::ProcessQueryResultsWithMaxRows::",
                  result_set.record_or_success());
  }
  if (statement_type == "SELECT" ||
      (statement_type == "SCRIPT" && child_type == "SELECT")) {
    statement->result_set = std::move(*result_set);
    statement->state = STMT_CURSOR_OPEN;
  } else {
    statement->GetDescriptorHandle(kImplementationRowDescriptor)
        ->UnbindAllDescriptorRecordsFrom(0);
    statement->state = STMT_EXECUTED;
    if ((IsDataManipulation(statement_type) ||
         IsDataManipulation(child_type)) &&
        total == 0) {
      TW_LOG(WARNING) << "ActuallyProcessExecute::No data found";
      return StatusRecord(odbc_internal::kSqlNoDataState, "No data found");
    }
  }
  if (any_error) return StatusRecord("01S01", "Error in row");
  return StatusRecord();
}

StatusRecord ActuallyProcessExecDirect(StatementHandle* statement,
                                       const CancelToken* token) {
  statement->state = STMT_EXECUTING;
  std::string text = statement->statement_text;
  auto noscan = statement->GetAttribute(SQL_ATTR_NOSCAN);
  if (!noscan.ok() || *noscan != SQL_NOSCAN_ON) {
    text = ScanSqlToken(text);
    statement->statement_text = text;
  }
  // Executed directly, the statement is not prepared for SQLExecute.
  statement->is_prepared = false;
  DescriptorHandle* apd =
      statement->GetDescriptorHandle(kApplicationParamDescriptor);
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
