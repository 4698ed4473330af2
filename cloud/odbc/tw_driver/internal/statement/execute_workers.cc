// SQLPrepare, SQLExecute and SQLExecDirect, synchronous or as asynchronous
// tasks that later calls of the same function poll.
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>
#include <utility>

#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_call.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::ToSqlReturn;
using Task = AsyncTask<StatusRecord>;

SQLRETURN Refuse(StatementHandle* statement, const char* context,
                 const StatusRecord& record) {
  TW_LOG(ERROR) << context << record.message;
  return ToSqlReturn(statement->diagnostics, record);
}

StatusRecord StillExecuting() {
  return StatusRecord("HY010",
                      "Function sequence error - statement is still executing");
}

// The text of SQLPrepare or SQLExecDirect: exactly a positive length, up to
// the zero byte for SQL_NTS; a null pointer is empty.
std::string ReadText(const SQLCHAR* text, SQLINTEGER length) {
  if (text == nullptr) return {};
  const char* chars = reinterpret_cast<const char*>(text);
  if (length == SQL_NTS) return std::string(chars);
  return std::string(chars, static_cast<std::size_t>(length));
}

Task StartTask(std::function<StatusRecord(const CancelToken&)> body) {
  return Task::Start(std::move(body), [] {
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Internal error: asynchronous execution failed");
  });
}

// Takes a finished task's record: "SQL_NEED_DATA" starts the exchange, any
// other non-empty record leaves `failure_state`.
SQLRETURN ReportTaskRecord(StatementHandle* statement, StatusRecord record,
                           StatementState failure_state) {
  if (record.sql_state == odbc_internal::kSqlNeedDataState) {
    statement->state = STMT_NEED_DATA;
    return SQL_NEED_DATA;
  }
  if (!record.IsEmpty()) statement->state = failure_state;
  PostExecutionRecords(statement);
  return ToSqlReturn(statement->diagnostics, record);
}

// A poll that sees SQLCancel tells the task to stop: its call in progress
// ends, and a job still running is cancelled at the service. The polls go on
// until the task has ended, and then show what it ended with: "HY008" when
// the work was stopped, the work's own outcome when it completed first (a
// statement that ran is not reported as one that did not).
void StopTask(StatementHandle* statement, const Task& slot) {
  statement->cancel_requested = false;
  slot.Cancel();
}

// The prepare and execute polls. The task itself moves the state while it
// runs, so the slot, not the state, says whether one is pending.
SQLRETURN PollTask(StatementHandle* statement, Task& slot,
                   StatementState running, StatementState failure_state,
                   const char* missing, const char* prefix) {
  if (!slot.valid() && statement->state != running) return SQL_SUCCESS;
  if (!slot.valid()) {
    statement->cancel_requested = false;
    statement->state = failure_state;
    return Refuse(statement, prefix,
                  StatusRecord(odbc_internal::SqlStateHY000(), missing));
  }
  if (statement->cancel_requested) StopTask(statement, slot);
  if (!slot.ready()) return SQL_STILL_EXECUTING;
  return ReportTaskRecord(statement, slot.get(), failure_state);
}

SQLRETURN HandleAsyncPrepare(StatementHandle* statement) {
  return PollTask(statement, statement->prepare_task, STMT_PREPARE_RUNNING,
                  STMT_ALLOCATED,
                  "Internal error: cannot prepare query asynchronously",
                  "HandleAsyncPrepare::");
}

SQLRETURN HandleAsyncExecute(StatementHandle* statement) {
  return PollTask(statement, statement->execute_task, STMT_EXECUTE_RUNNING,
                  STMT_PREPARED,
                  "Internal error: cannot execute query asynchronously",
                  "HandleAsyncExecute::");
}

SQLRETURN HandleAsyncExecDirect(StatementHandle* statement,
                                SQLULEN async_enable) {
  Task& slot = statement->exec_direct_task;
  if (!slot.valid()) {
    statement->state = STMT_ALLOCATED;
    return Refuse(statement, "HandleAsyncExecDirect::",
                  StatusRecord(odbc_internal::SqlStateHY000(),
                               "Internal error: cannot execute query "
                               "asynchronously"));
  }
  if (statement->cancel_requested) StopTask(statement, slot);
  // Switched off while the task ran: wait for it.
  if (async_enable == SQL_ASYNC_ENABLE_ON && !slot.ready()) {
    return SQL_STILL_EXECUTING;
  }
  return ReportTaskRecord(statement, slot.get(), STMT_ALLOCATED);
}

// Whether another function's task is pending (HY010), and the async
// setting; a failed read is reported.
struct Entry {
  std::optional<SQLRETURN> done;
  SQLULEN async_enable = SQL_ASYNC_ENABLE_OFF;
};

Entry ReadAsyncSetting(StatementHandle* statement, const char* prefix) {
  Entry entry;
  auto async = statement->GetAttribute(SQL_ATTR_ASYNC_ENABLE);
  if (!async.ok()) {
    entry.done = Refuse(statement, prefix, async.record_or_success());
    return entry;
  }
  entry.async_enable = *async;
  return entry;
}

}  // namespace

SQLRETURN SQLPrepareInternal(SQLHSTMT statement_handle, SQLCHAR* text,
                             SQLINTEGER text_length) {
  TW_LOG(INFO) << "SQLPrepareInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLPrepare::ValidateStatementHandle", validated);
  }
  StatementHandle* statement = *validated;
  statement->FinishAbandonedTask();
  if (text_length <= 0 && text_length != SQL_NTS) {
    return Refuse(
        statement, "SQLPrepare:: ",
        StatusRecord(odbc_internal::SqlStateHY090(), "Invalid query length"));
  }
  std::string sql = ReadText(text, text_length);
  if (sql.empty()) {
    return Refuse(statement, "SQLPrepare:: ",
                  StatusRecord(odbc_internal::SqlStateHY000(),
                               "Query text is null or empty"));
  }
  Entry entry = ReadAsyncSetting(statement, "SQLPrepare::GetAttribute:: ");
  if (entry.done) return *entry.done;
  if (statement->prepare_task.valid() ||
      statement->state == STMT_PREPARE_RUNNING) {
    return HandleAsyncPrepare(statement);
  }
  if (statement->HasPendingTask()) {
    return Refuse(statement, "SQLPrepare:: ", StillExecuting());
  }
  // New work: a cancel left from earlier work does not apply to it.
  statement->cancel_requested = false;
  if (entry.async_enable == SQL_ASYNC_ENABLE_ON) {
    // The running state first: the task may end before the start returns.
    statement->state = STMT_PREPARE_RUNNING;
    statement->prepare_task = StartTask([statement, sql](const CancelToken&) {
      StatusRecord record = statement->PrepareQuery(sql);
      statement->is_prepared = record.IsEmpty();
      statement->state = STMT_PREPARED;
      return record;
    });
    return SQL_STILL_EXECUTING;
  }
  StatusRecord record = statement->PrepareQuery(sql);
  // A failed preparation leaves nothing to execute.
  statement->is_prepared = record.IsEmpty();
  statement->state = record.IsEmpty() ? STMT_PREPARED : STMT_ALLOCATED;
  if (!record.IsEmpty()) return Refuse(statement, "SQLPrepare:: ", record);
  return SQL_SUCCESS;
}

SQLRETURN SQLExecuteInternal(SQLHSTMT statement_handle) {
  TW_LOG(INFO) << "SQLExecuteInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLExecute::ValidateStatementHandle", validated);
  }
  StatementHandle* statement = *validated;
  statement->FinishAbandonedTask();
  Entry entry = ReadAsyncSetting(statement, "SQLExecute::GetAttribute:: ");
  if (entry.done) return *entry.done;
  if (statement->prepare_task.valid() ||
      statement->state == STMT_PREPARE_RUNNING) {
    SQLRETURN polled = HandleAsyncPrepare(statement);
    if (polled != SQL_SUCCESS && polled != SQL_SUCCESS_WITH_INFO) {
      return polled;
    }
  }
  if (statement->execute_task.valid()) return HandleAsyncExecute(statement);
  if (statement->HasPendingTask()) {
    return Refuse(statement, "SQLExecute:: ", StillExecuting());
  }
  switch (statement->state.load()) {
    case STMT_ALLOCATED:
      return Refuse(statement, "SQLExecute:: ",
                    StatusRecord("HY010",
                                 "Function sequence error - statement is not "
                                 "prepared"));
    case STMT_EXECUTE_RUNNING:
      return HandleAsyncExecute(statement);
    case STMT_EXECUTING:
      return Refuse(statement, "SQLExecute:: ", StillExecuting());
    case STMT_CURSOR_OPEN:
      return Refuse(statement, "SQLExecute:: ",
                    StatusRecord("HY010",
                                 "Function sequence error - statement has "
                                 "already executed"));
    default:
      break;
  }
  statement->cancel_requested = false;
  statement->ResetDataAtExecution();
  if (entry.async_enable == SQL_ASYNC_ENABLE_ON) {
    statement->state = STMT_EXECUTE_RUNNING;
    statement->execute_task = StartTask([statement](const CancelToken& token) {
      StatementCall bounded(statement);
      return ActuallyProcessExecute(statement, STMT_PREPARED, false, &token);
    });
    return SQL_STILL_EXECUTING;
  }
  // The execution sets the state itself; only "SQL_NEED_DATA" changes it.
  StatusRecord record = [statement] {
    StatementCall bounded(statement);
    return ActuallyProcessExecute(statement, STMT_PREPARED, false);
  }();
  return ReportTaskRecord(statement, std::move(record), statement->state);
}

SQLRETURN SQLExecDirectInternal(SQLHSTMT statement_handle, SQLCHAR* text,
                                SQLINTEGER text_length) {
  TW_LOG(INFO) << "SQLExecDirectInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLExecDirect::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  statement->FinishAbandonedTask();
  Entry entry = ReadAsyncSetting(statement, "SQLExecDirect::GetAttribute:: ");
  if (entry.done) return *entry.done;
  if (statement->exec_direct_task.valid()) {
    return HandleAsyncExecDirect(statement, entry.async_enable);
  }
  if (statement->HasPendingTask()) {
    return Refuse(statement, "SQLExecDirect:: ", StillExecuting());
  }
  if (text_length <= 0 && text_length != SQL_NTS) {
    return Refuse(
        statement, "SQLExecDirect:: ",
        StatusRecord(odbc_internal::SqlStateHY090(), "Invalid query length"));
  }
  if (statement->state == STMT_CURSOR_OPEN) {
    return Refuse(statement, "SQLExecDirect:: ",
                  StatusRecord("24000", "Invalid cursor state."));
  }
  std::string sql = ReadText(text, text_length);
  if (sql.empty()) {
    return Refuse(statement, "SQLExecDirect:: ",
                  StatusRecord(odbc_internal::SqlStateHY000(),
                               "Query text is null or empty"));
  }
  statement->statement_text = std::move(sql);
  statement->cancel_requested = false;
  statement->ResetDataAtExecution();
  if (entry.async_enable == SQL_ASYNC_ENABLE_ON) {
    statement->state = STMT_EXECUTING;
    statement->exec_direct_task =
        StartTask([statement](const CancelToken& token) {
          StatementCall bounded(statement);
          return ActuallyProcessExecDirect(statement, &token);
        });
    return SQL_STILL_EXECUTING;
  }
  StatusRecord record = [statement] {
    StatementCall bounded(statement);
    return ActuallyProcessExecDirect(statement);
  }();
  return ReportTaskRecord(statement, std::move(record), statement->state);
}

// ---- the statement's task bookkeeping

bool StatementHandle::HasPendingTask() const {
  return prepare_task.valid() || execute_task.valid() ||
         exec_direct_task.valid() || more_results_task.valid();
}

void StatementHandle::FinishAbandonedTask() {
  if (!abandoned_task.valid()) return;
  abandoned_task.Wait();
  abandoned_task = AsyncTask<StatusRecord>();
  // Nothing the canceled work produced stays visible.
  DropPagePrefetch();
  execution_records.clear();
  result_set = ResultSet();
  page_token.clear();
  // A canceled preparation leaves nothing prepared.
  if (state_after_abandoned == STMT_ALLOCATED) is_prepared = false;
  state = state_after_abandoned;
}

void StatementHandle::CancelAndWaitForTasks() {
  for (AsyncTask<StatusRecord>* task :
       {&prepare_task, &execute_task, &exec_direct_task, &more_results_task,
        &abandoned_task}) {
    task->Cancel();
  }
  for (AsyncTask<StatusRecord>* task :
       {&prepare_task, &execute_task, &exec_direct_task, &more_results_task,
        &abandoned_task}) {
    task->Wait();
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
