/*
 * Turns raw handles into typed pointers by checking the tag in their common header, then starts a
 * new call by clearing their diagnostics. The public functions pair each handle type with its tag,
 * and the connection one can also insist on a live connection.
 */
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"

#include "cloud/odbc/tw_driver/internal/constants/driver_constants.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// `tag` must be the one that belongs to `Handle`: nothing else ties the cast below to the real
// object.
template <typename Handle>
StatusRecordOr<Handle*> Validate(SQLHANDLE handle, HandleTag tag) {
  if (handle == nullptr) {
    return StatusRecordOr<Handle*>(NullHandleRecord(), SQL_INVALID_HANDLE);
  }
  if (AsHandleHeader(handle)->type_tag != tag) {
    return StatusRecordOr<Handle*>(InvalidHandleTypeRecord(),
                                   SQL_INVALID_HANDLE);
  }
  Handle* typed = static_cast<Handle*>(AsHandleHeader(handle));
  // Comes after both checks, so a rejected handle keeps its records.
  typed->diagnostics.Clear();
  return typed;
}

}  // namespace

StatusRecordOr<EnvironmentHandle*> ValidateEnvironmentHandle(SQLHANDLE handle) {
  return Validate<EnvironmentHandle>(handle, kEnvironmentHandleTag);
}

StatusRecordOr<ConnectionHandle*> ValidateConnectionHandle(
    SQLHANDLE handle, bool must_be_connected) {
  auto result = Validate<ConnectionHandle>(handle, kConnectionHandleTag);
  if (result.ok() && must_be_connected && !(*result)->connected) {
    StatusRecord record("08003",
                        "Connection handle not connected to data source");
    (*result)->diagnostics.AddStatusRecord(record);
    // No override: the handle itself is valid, so the code follows from "08003".
    return StatusRecordOr<ConnectionHandle*>(record);
  }
  return result;
}

StatusRecordOr<StatementHandle*> ValidateStatementHandle(SQLHANDLE handle) {
  return Validate<StatementHandle>(handle, kStatementHandleTag);
}

StatusRecordOr<DescriptorHandle*> ValidateDescriptorHandle(SQLHANDLE handle) {
  return Validate<DescriptorHandle>(handle, kDescriptorHandleTag);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
