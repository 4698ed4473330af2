#include "cloud/odbc/tw_driver/internal/statement/transactions.h"

#include "cloud/odbc/tw_driver/internal/unimplemented_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecord BeginTransactionIfNeeded(
    ConnectionHandle* /*connection*/) {
  return odbc_internal::MakeSuccessStatusRecord();
}

odbc_internal::StatusRecord FinishTransactionIfNeeded(
    ConnectionHandle* connection, SQLSMALLINT /*completion_type*/) {
  if (!connection->transaction_open) {
    return odbc_internal::MakeSuccessStatusRecord();
  }
  return MakeNotImplementedRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
