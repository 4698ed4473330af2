// The answer of an export the driver does not implement.
//
// Such a worker validates its handle like every worker and then reports
// "HYC00" "Optional feature not implemented" through the handle's
// diagnostics, so that the application and the Driver Manager see a normal
// ODBC error.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UNIMPLEMENTED_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UNIMPLEMENTED_WORKERS_H_

#include <sql.h>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecord MakeNotImplementedRecord();

// Validates `handle` as the ODBC type and appends the "HYC00" record.
SQLRETURN ReportNotImplemented(const char* worker, SQLSMALLINT handle_type,
                               SQLHANDLE handle);

// The answer of the exports kept only for their names (SQLBulkOperations,
// SQLExtendedFetch): "HYC00" on the statement.
SQLRETURN SQLUnsupportedStatementFunction(SQLHSTMT statement);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UNIMPLEMENTED_WORKERS_H_
