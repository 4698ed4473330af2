// The first step of every worker: check that a raw ODBC handle is a live
// handle of the expected kind.
//
// A null handle or a handle of another kind gives a record with the override
// SQL_INVALID_HANDLE, never appended anywhere. A handle that passes has its
// diagnostics cleared (a new call starts) and is returned as the value.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_VALIDATORS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_VALIDATORS_H_

#include <sql.h>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecordOr<EnvironmentHandle*> ValidateEnvironmentHandle(
    SQLHANDLE handle);

// With `must_be_connected`, a connection that is not connected gets "08003"
// "Connection handle not connected to data source" appended (once) and
// returned as the record (SQL_ERROR).
odbc_internal::StatusRecordOr<ConnectionHandle*> ValidateConnectionHandle(
    SQLHANDLE handle, bool must_be_connected = false);

odbc_internal::StatusRecordOr<StatementHandle*> ValidateStatementHandle(
    SQLHANDLE handle);

odbc_internal::StatusRecordOr<DescriptorHandle*> ValidateDescriptorHandle(
    SQLHANDLE handle);

// What a worker does when its validator fails: log at ERROR
// "<Worker>::Validate<Kind>Handle:: <message>" and return the validator's
// code, without appending its record. `context` is "<Worker>::Validate<Kind>Handle".
template <typename T>
SQLRETURN ValidationFailure(const char* context,
                            const odbc_internal::StatusRecordOr<T>& result) {
  TW_LOG(ERROR) << context << ":: "
                << (result.record() ? result.record()->message : "");
  return result.GetReturnCode();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_VALIDATORS_H_
