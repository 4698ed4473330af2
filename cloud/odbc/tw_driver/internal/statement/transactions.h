// Opening and ending a manual-commit transaction on a connection.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_TRANSACTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_TRANSACTIONS_H_

#include <sql.h>

#include "cloud/odbc/tw_driver/internal/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Commits (completion type 0) or rolls back (1) the connection's open
// transaction. Without an open transaction nothing is done and nothing is
// sent. Transactions are opened only by execution, which is not built yet:
// an open one gives "HYC00" and stays open.
// Opens a transaction when the connection is in manual-commit mode and none
// is open; execution and preparation call it before their work. Not built
// yet: nothing is opened and the result is success.
odbc_internal::StatusRecord BeginTransactionIfNeeded(
    ConnectionHandle* connection);

odbc_internal::StatusRecord FinishTransactionIfNeeded(
    ConnectionHandle* connection, SQLSMALLINT completion_type);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_TRANSACTIONS_H_
