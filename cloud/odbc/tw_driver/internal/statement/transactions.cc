#include "cloud/odbc/tw_driver/internal/statement/transactions.h"

#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/execution_plan.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::korvel::cloud::odbc_internal::StatusRecord;

// Sends a transaction statement as a query whose rows are not read: no
// time-out, the connection's own location. The service keeps a
// transaction only inside a session: a BEGIN on a connection that holds
// none asks for a new one (in the session location), whose id the
// connection adopts from the answer, so that the statements, the COMMIT
// and the ROLLBACK that follow carry it.
StatusRecord SendTransactionStatement(ConnectionHandle* connection,
                                      const std::string& text,
                                      bool opens_session) {
  tw::PostQueryRequest request =
      ConstructPostQueryRequest(*connection, text, 0, "");
  if (opens_session && !connection->session.has_id()) {
    request.query_request.create_session = true;
    request.query_request.location =
        connection->dsn_configuration.SessionLocation;
  }
  auto sent = PostQueryWithoutResults(connection, request);
  if (!sent.ok()) return *sent.record();
  return odbc_internal::MakeSuccessStatusRecord();
}

}  // namespace

StatusRecord BeginTransactionIfNeeded(ConnectionHandle* connection) {
  if (connection->session.transaction_open()) {
    return odbc_internal::MakeSuccessStatusRecord();
  }
  SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
  StatusRecord read = connection->GetAttribute(SQL_ATTR_AUTOCOMMIT, &autocommit,
                                               sizeof(autocommit), nullptr);
  if (!read.IsEmpty()) {
    TW_LOG(ERROR) << "BeginTransactionIfNeeded::GetAttribute:: "
                  << read.message;
    return read;
  }
  if (autocommit == SQL_AUTOCOMMIT_ON ||
      connection->dsn_configuration.IgnoreTransactions) {
    return odbc_internal::MakeSuccessStatusRecord();
  }
  StatusRecord sent =
      SendTransactionStatement(connection, "BEGIN TRANSACTION;",
                               /*opens_session=*/true);
  if (!sent.IsEmpty()) {
    TW_LOG(ERROR) << "BeginTransactionIfNeeded::FetchTWData:: " << sent.message;
    return sent;
  }
  connection->session.set_transaction_open(true);
  return odbc_internal::MakeSuccessStatusRecord();
}

StatusRecord FinishTransactionIfNeeded(ConnectionHandle* connection,
                                       SQLSMALLINT completion_type) {
  if (!connection->session.transaction_open()) {
    return odbc_internal::MakeSuccessStatusRecord();
  }
  const char* text = nullptr;
  if (completion_type == SQL_COMMIT) text = "COMMIT TRANSACTION;";
  if (completion_type == SQL_ROLLBACK) text = "ROLLBACK TRANSACTION;";
  if (text == nullptr) {
    TW_LOG(ERROR) << "FinishTransactionIfNeeded::Invalid completion type: "
                  << completion_type;
    return StatusRecord("HY012", "Invalid transaction operation code");
  }
  StatusRecord sent =
      SendTransactionStatement(connection, text, /*opens_session=*/false);
  if (!sent.IsEmpty() && !IsSessionLost(sent)) {
    // The transaction stays open: the application may try again.
    TW_LOG(ERROR) << "FinishTransactionIfNeeded::FetchTWData:: "
                  << sent.message;
    return sent;
  }
  connection->session.set_transaction_open(false);
  for (StatementHandle* statement : connection->statements) {
    statement->CloseCursor();
  }
  if (sent.IsEmpty()) return odbc_internal::MakeSuccessStatusRecord();
  // The service lost the session, and the transaction with it: nothing is
  // left to end, and the next statement opens a new session.
  connection->session.Clear();
  TW_LOG(WARNING) << "FinishTransactionIfNeeded:: " << sent.message;
  if (completion_type == SQL_ROLLBACK) {
    return StatusRecord(kSessionLostRollbackState,
                        "The service had already discarded the transaction, "
                        "with its session: " + sent.message,
                        sent.native_error);
  }
  return StatusRecord(kSessionLostCommitState,
                      "The transaction's changes were not stored: the "
                      "service had discarded the transaction, with its "
                      "session: " + sent.message,
                      sent.native_error);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
