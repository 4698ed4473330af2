// Opening and ending a manual-commit transaction on a connection.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_TRANSACTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_TRANSACTIONS_H_

#include <sql.h>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The service has no transaction calls: manual-commit mode is emulated by
// sending "BEGIN TRANSACTION;", "COMMIT TRANSACTION;" and "ROLLBACK
// TRANSACTION;" as queries whose rows are not read. The service keeps
// transactions only inside sessions, so the transaction runs in the
// connection's session, opened by the BEGIN when the connection holds none.

// Opens a transaction when the connection is in manual-commit mode
// (SQL_ATTR_AUTOCOMMIT off), none is open and IGNORETRANSACTIONS is not
// set; preparation and execution call it before their work. Without a
// session the BEGIN asks for one (in SessionLocation) and the connection
// adopts its id. A failed BEGIN leaves `transaction_open` clear, opens no
// session and is returned.
odbc_internal::StatusRecord BeginTransactionIfNeeded(
    ConnectionHandle* connection);

// Commits (completion type SQL_COMMIT) or rolls back (SQL_ROLLBACK) the
// connection's open transaction, then closes the cursor of every statement
// of the connection. Without an open transaction nothing is done, whatever
// the completion type; with one, another completion type gives "HY012"
// "Invalid transaction operation code". A failed statement leaves the
// transaction open (the application may try again) and no cursor closed;
// but when the service has lost the session, and the transaction with it,
// the transaction ends here and the connection forgets the session: a
// ROLLBACK gives the warning kSessionLostRollbackState, a COMMIT the error
// kSessionLostCommitState, each saying the service had discarded it.
inline constexpr char kSessionLostRollbackState[] = "01000";
inline constexpr char kSessionLostCommitState[] = "25S03";

odbc_internal::StatusRecord FinishTransactionIfNeeded(
    ConnectionHandle* connection, SQLSMALLINT completion_type);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_TRANSACTIONS_H_
