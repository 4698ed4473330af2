// SQLFreeStmt, SQLCancel, SQLEndTran and SQLCloseCursor.
#include <sql.h>
#include <sqlext.h>

#include <mutex>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/transactions.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::ToSqlReturn;

// SQLCancel with the statement's lock held.
void CancelLocked(StatementHandle* statement) {
  // A running call is only told to stop: its state stays as it is, and the code that runs or polls
  // the call settles it. The poll of a more-results task, for instance, consumes the flag and sets
  // STMT_ALLOCATED itself.
  switch (statement->state) {
    case STMT_PREPARE_RUNNING:
    case STMT_EXECUTE_RUNNING:
    case STMT_EXECUTING:
      // Raised before the wait is ended, so that a call that wakes up finds the reason already
      // set.
      statement->cancel_requested = true;
      statement->CancelCallInProgress();
      break;
    case STMT_NEED_DATA:
    case STMT_PUT_DATA:
      // Ends the data-at-execution exchange; the pieces put so far go.
      statement->ResetDataAtExecution();
      // A preparation outlives the exchange, so a prepared statement can be executed again; one
      // executed directly has nothing to go back to.
      statement->state = statement->is_prepared ? STMT_PREPARED
                                                : STMT_ALLOCATED;
      break;
    // With no call in progress the flag stays as it is, and an open cursor survives the cancel.
    default:
      break;
  }
}

// Unbound parameters keep no declared type: the next preparation describes
// them from its dry run again.
void ForgetParameterDescriptions(DescriptorHandle* ipd) {
  // The test for `number > 0` ends the loop when the count is 32767: the increment after the last
  // record wraps to a negative number, which would still be below the count.
  for (SQLSMALLINT number = 1; number > 0 && number <= ipd->header.count;
       ++number) {
    // Record numbers may have gaps; without this check the lookup below would create records for
    // parameters nobody described.
    if (ipd->HasRecord(number)) {
      ipd->GetOrCreateRecord(number).described_by_application = false;
    }
  }
}

}  // namespace

SQLRETURN SQLFreeStmtInternal(SQLHSTMT statement_handle, SQLUSMALLINT option) {
  TW_LOG(INFO) << "SQLFreeStmtInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLFreeStmt::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  switch (option) {
    case SQL_CLOSE:
      // The state is not checked here, so closing a statement without an open cursor succeeds,
      // unlike in SQLCloseCursorInternal.
      statement->CloseCursor();
      return SQL_SUCCESS;
    case SQL_UNBIND:
      // Column bindings live in the application row descriptor; parameter bindings are left as
      // they are.
      return ToSqlReturn(
          statement->diagnostics,
          statement->GetDescriptorHandle(kApplicationRowDescriptor)
              ->UnbindAllDescriptorRecordsFrom(0));
    case SQL_RESET_PARAMS:
      // The implementation records themselves stay and only lose their mark; the application's
      // bindings are what is removed below.
      ForgetParameterDescriptions(
          statement->GetDescriptorHandle(kImplementationParamDescriptor));
      return ToSqlReturn(
          statement->diagnostics,
          statement->GetDescriptorHandle(kApplicationParamDescriptor)
              ->UnbindAllDescriptorRecordsFrom(0));
    // SQL_DROP ends here too: this function does not free the handle.
    default: {
      StatusRecord record("HY092", "Option type out of range");
      TW_LOG(ERROR) << "SQLFreeStmt:: " << record.message;
      return ToSqlReturn(statement->diagnostics, record);
    }
  }
}

// Runs without the export's handle lock: it takes the statement's lock only
// when it is free. While another call holds it, only the flag is set (that
// call's diagnostics are left alone) and the call that holds the lock
// consumes it.
SQLRETURN SQLCancelInternal(SQLHSTMT statement_handle) {
  TW_LOG(INFO) << "SQLCancelInternal:: Start";
  // The statement's mutex lies inside the handle, so null and the tag are checked before the cast.
  // A handle of another kind has no statement diagnostics to post to, hence only the log entry.
  if (statement_handle == nullptr ||
      !HasTagOf(statement_handle, SQL_HANDLE_STMT)) {
    TW_LOG(ERROR) << "SQLCancel::ValidateStatementHandle:: Invalid handle";
    return SQL_INVALID_HANDLE;
  }
  auto* statement = static_cast<StatementHandle*>(statement_handle);
  // A blocking lock would make the cancel wait for the very call it is meant to end.
  std::unique_lock<std::mutex> lock(statement->mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // The state is not read on this path, because it belongs to the call that holds the lock.
    statement->cancel_requested = true;
    // Ends the wait of the call in progress, whatever it waits on.
    statement->CancelCallInProgress();
    return SQL_SUCCESS;
  }
  // The full validation waits until the lock is held, so a busy statement never goes through it.
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLCancel::ValidateStatementHandle", validated);
  }
  CancelLocked(statement);
  return SQL_SUCCESS;
}

SQLRETURN SQLEndTranInternal(SQLSMALLINT handle_type, SQLHANDLE handle,
                             SQLSMALLINT completion_type) {
  TW_LOG(INFO) << "SQLEndTranInternal:: Start";
  if (handle_type == SQL_HANDLE_DBC) {
    auto connection = ValidateConnectionHandle(handle, true);
    if (!connection.ok()) {
      return ValidationFailure("SQLEndTran::ValidateConnectionHandle",
                               connection);
    }
    return ToSqlReturn((*connection)->diagnostics,
                       FinishTransactionIfNeeded(*connection, completion_type));
  }
  if (handle_type == SQL_HANDLE_ENV) {
    auto environment = ValidateEnvironmentHandle(handle);
    if (!environment.ok()) {
      return ValidationFailure("SQLEndTran::ValidateEnvironmentHandle",
                               environment);
    }
    // An environment without connections falls through to success.
    for (ConnectionHandle* connection : (*environment)->connections) {
      StatusRecord record =
          FinishTransactionIfNeeded(connection, completion_type);
      const SQLRETURN code = odbc_internal::GetSqlReturnCode(record);
      // Only these two codes end the walk; a record that maps to a warning lets it go on to the
      // next connection.
      if (code == SQL_ERROR || code == SQL_INVALID_HANDLE) {
        TW_LOG(ERROR) << "SQLEndTran::FinishTransactionIfNeeded:: "
                      << record.message;
        return ToSqlReturn(connection->diagnostics, record);
      }
    }
    return SQL_SUCCESS;
  }
  // An unknown type says nothing about what the handle points to, so it is neither cast nor given
  // a diagnostic. A statement handle ends here as well.
  TW_LOG(ERROR) << "SQLEndTran:: HandleType is undefined " << handle_type;
  return SQL_INVALID_HANDLE;
}

SQLRETURN SQLCloseCursorInternal(SQLHSTMT statement_handle) {
  TW_LOG(INFO) << "SQLCloseCursorInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLCloseCursor::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  // A statement that was executed but has no cursor, such as after an UPDATE, is refused with
  // 24000.
  if (statement->state == STMT_CURSOR_OPEN) {
    statement->CloseCursor();
    return SQL_SUCCESS;
  }
  StatusRecord record("24000", "Invalid cursor state - cursor was not opened");
  TW_LOG(ERROR) << "SQLCloseCursor::Cursor:: " << record.message;
  return ToSqlReturn(statement->diagnostics, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
