// Running a statement's request for each parameter set.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_H_

#include "cloud/odbc/tw_driver/internal/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Executes the prepared statement; on failure the statement returns to
// `failure_state`. `from_param_data` says that data-at-execution values
// come from the bytes SQLPutData collected. Not built yet: "HYC00".
odbc_internal::StatusRecord ActuallyProcessExecute(
    StatementHandle* statement, StatementState failure_state,
    bool from_param_data);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_EXECUTION_H_
