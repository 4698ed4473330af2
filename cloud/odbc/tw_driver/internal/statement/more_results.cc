// SQLMoreResults: moving to the next child job of a script.
#include "cloud/odbc/tw_driver/internal/statement/more_results.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/async_task.h"
#include "cloud/odbc/tw_driver/internal/statement/child_jobs.h"
#include "cloud/odbc/tw_driver/internal/statement/execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/scripts.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_call.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::korvel::cloud::odbc_internal::StatusRecord;
using ::korvel::cloud::odbc_internal::ToSqlReturn;

// A child's results are read in one piece, waiting this long at most.
constexpr std::int64_t kChildResultsTimeoutMs = 100000;

using Task = AsyncTask<StatusRecord>;

SQLRETURN Refuse(StatementHandle* statement, const char* context,
                 const StatusRecord& record) {
  TW_LOG(ERROR) << context << record.message;
  return ToSqlReturn(statement->diagnostics, record);
}

// The poll of a pending more-results task.
SQLRETURN HandleAsyncGetResults(StatementHandle* statement,
                                SQLULEN async_enable) {
  Task& slot = statement->more_results_task;
  if (statement->cancel_requested) {
    // The task is told to stop: it cancels its job and its outcome is
    // never shown; the next call waits for it to end.
    statement->cancel_requested = false;
    slot.Cancel();
    statement->abandoned_task = std::move(slot);
    slot = Task();
    statement->state_after_abandoned = STMT_ALLOCATED;
    statement->state = STMT_ALLOCATED;
    return Refuse(statement, "HandleAsyncGetResults:: ", MakeCanceledRecord());
  }
  // Switched off while the task ran: wait for it.
  if (async_enable == SQL_ASYNC_ENABLE_ON && !slot.ready()) {
    return SQL_STILL_EXECUTING;
  }
  StatusRecord record = slot.get();
  if (!record.IsEmpty()) {
    return Refuse(
        statement,
        "HandleAsyncGetResults::GetPossibleFutureMoreResults:: ", record);
  }
  return SQL_SUCCESS;
}

}  // namespace

StatusRecord ActuallyGetMoreResults(StatementHandle* statement,
                                    const std::function<bool()>& cancelled) {
  // The caller set STMT_EXECUTING: a task must not write the state before
  // its outcome, which a poll may already have replaced.
  if (statement->child_jobs.empty()) {
    statement->state = STMT_ALLOCATED;
    TW_LOG(ERROR) << "ActuallyGetMoreResults:: No more result sets available";
    return StatusRecord("HY000", "No more result sets available");
  }
  auto next = GetNextJobData(*statement);
  if (!next.ok()) return *next.record();
  const ChildJob child = *next;
  ConnectionHandle* connection = statement->connection;
  if (connection == nullptr || !connection->client) {
    StatusRecord record(
        "HY000", "Invalid or null TW Client within the connection handle");
    TW_LOG(ERROR) << "ActuallyGetMoreResults:: " << record.message;
    return record;
  }
  auto client = connection->client;
  auto all = client->GetAllQueryResults(
      child.job_reference.project_id, child.job_reference.job_id,
      child.job_reference.location, kChildResultsTimeoutMs, Options{},
      [statement, cancelled] {
        return statement->cancel_requested.load() || (cancelled && cancelled());
      });
  if (!all.ok()) {
    StatusRecord record = *all.record();
    TW_LOG(ERROR) << "ActuallyGetMoreResults::GetAllQueryResults:: "
                  << record.message;
    if (record.sql_state == "HY008") {
      // Stopped by a cancel: the job stops too. The state is the caller's
      // (an abandoned task never writes it).
      auto stopped = CancelTWJob(connection, child.job_reference);
      if (!stopped.ok()) {
        TW_LOG(ERROR) << "ActuallyGetMoreResults::CancelTWJob:: "
                      << stopped.record()->message;
      }
      return record;
    }
    // No result is current any more.
    statement->CloseCursor();
    statement->state = STMT_EXECUTED;
    return record;
  }
  std::vector<tarnwell_v2_minimal_internal::TableFieldSchema> fields =
      all->schema.fields;
  QueryResultsHolder holder;
  holder.job_reference = child.job_reference;
  // Only statements that change rows have a count; an absent one (-1) is
  // unknown.
  holder.num_dml_affected_rows = TakesChildRowCount(child.statement_type)
                                     ? all->num_dml_affected_rows
                                     : -1;
  holder.results = *std::move(all);
  statement->query_results = std::move(holder);
  statement->dml_affected_rows = statement->query_results.num_dml_affected_rows;
  // The child's results are complete: there is no page to read after them.
  statement->page_token.clear();
  auto processed =
      ProcessQueryResultsWithMaxRows(statement, statement->query_results);
  statement->query_results.DropRows();
  if (processed.ok() && child.statement_type == "SELECT") {
    statement->result_set = *std::move(processed);
    statement->state = STMT_CURSOR_OPEN;
  } else {
    statement->state = STMT_EXECUTED;
  }
  DescriptorHandle* ird =
      statement->GetDescriptorHandle(kImplementationRowDescriptor);
  ird->UnbindAllDescriptorRecordsFrom(0);
  StatusRecord described = StatementHandle::PopulateIrd(ird, fields, {}, false);
  if (!described.IsEmpty()) {
    TW_LOG(WARNING) << "ActuallyGetMoreResults::PopulateIrd:: "
                    << described.message;
  }
  return odbc_internal::MakeSuccessStatusRecord();
}

SQLRETURN SQLMoreResultsInternal(SQLHSTMT statement_handle) {
  TW_LOG(INFO) << "SQLMoreResultsInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLMoreResults::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  statement->FinishAbandonedTask();
  auto async = statement->GetAttribute(SQL_ATTR_ASYNC_ENABLE);
  if (!async.ok()) {
    return Refuse(statement,
                  "SQLMoreResults::GetAttribute:: ", *async.record());
  }
  if (statement->more_results_task.valid()) {
    return HandleAsyncGetResults(statement, *async);
  }
  if (statement->HasPendingTask()) {
    return Refuse(statement, "SQLMoreResults:: ",
                  StatusRecord("HY010",
                               "Function sequence error - statement is still "
                               "executing"));
  }
  // New work: a cancel meant for earlier work does not stop this one.
  statement->cancel_requested = false;
  // The current child's result was the last one.
  if (!statement->child_jobs.empty()) statement->child_jobs.pop_back();
  if (statement->child_jobs.empty()) {
    statement->state = STMT_EXECUTED;
    return SQL_NO_DATA;
  }
  if (*async == SQL_ASYNC_ENABLE_ON) {
    // The running state first: the task may end before the start returns.
    statement->state = STMT_EXECUTING;
    statement->more_results_task = Task::Start(
        [statement](const CancelToken& token) {
          StatementCall bounded(statement);
          return ActuallyGetMoreResults(statement,
                                        [token] { return token.cancelled(); });
        },
        [] {
          return StatusRecord(odbc_internal::SqlStateHY000(),
                              "Internal error: asynchronous execution failed");
        });
    return SQL_STILL_EXECUTING;
  }
  statement->state = STMT_EXECUTING;
  StatusRecord record = [statement] {
    StatementCall bounded(statement);
    return ActuallyGetMoreResults(statement);
  }();
  if (record.sql_state == "HY008") statement->state = STMT_ALLOCATED;
  if (!record.IsEmpty()) {
    return Refuse(statement,
                  "SQLMoreResults::ActuallyGetMoreResults:: ", record);
  }
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
