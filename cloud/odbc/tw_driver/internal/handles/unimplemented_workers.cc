// The "HYC00" "Optional feature not implemented" answer of the exports the
// driver keeps only for their names: the handle is validated like every
// worker's, then the record goes on its diagnostics.
#include "cloud/odbc/tw_driver/internal/handles/unimplemented_workers.h"

#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// A template because the validators differ in the type they yield; T must be something ToSqlReturn
// accepts as its first argument. When validation fails there is no handle to post a record on, so
// the message goes only to the log and the caller gets just the return code.
template <typename T>
SQLRETURN ReportOn(const char* worker, const char* validator,
                   const odbc_internal::StatusRecordOr<T>& validated) {
  if (!validated.ok()) {
    TW_LOG(ERROR) << worker << "::" << validator
                  << ":: " << validated.record()->message;
    return validated.GetReturnCode();
  }
  TW_LOG(ERROR) << worker << ":: Optional feature not implemented";
  return odbc_internal::ToSqlReturn(*validated, MakeNotImplementedRecord());
}

}  // namespace

odbc_internal::StatusRecord MakeNotImplementedRecord() {
  return odbc_internal::StatusRecord("HYC00",
                                     "Optional feature not implemented");
}

// The caller's `handle_type` alone picks the validator; it is not worked out from the handle.
// `worker` serves only to label the log lines.
SQLRETURN ReportNotImplemented(const char* worker, SQLSMALLINT handle_type,
                               SQLHANDLE handle) {
  TW_LOG(INFO) << worker << ":: Start";
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      return ReportOn(worker, "ValidateEnvironmentHandle",
                      ValidateEnvironmentHandle(handle));
    case SQL_HANDLE_DBC:
      return ReportOn(worker, "ValidateConnectionHandle",
                      ValidateConnectionHandle(handle, false));
    case SQL_HANDLE_STMT:
      return ReportOn(worker, "ValidateStatementHandle",
                      ValidateStatementHandle(handle));
    case SQL_HANDLE_DESC:
      return ReportOn(worker, "ValidateDescriptorHandle",
                      ValidateDescriptorHandle(handle));
    default:
      // With no validator for the type, the handle is never examined and no diagnostic record is
      // posted.
      TW_LOG(ERROR) << worker << ":: Invalid handle type";
      return SQL_INVALID_HANDLE;
  }
}

// Exports that share this answer are logged under this name, so the log does not tell which of
// them the application called.
SQLRETURN SQLUnsupportedStatementFunction(SQLHSTMT statement) {
  return ReportNotImplemented("SQLUnsupportedStatementFunction",
                              SQL_HANDLE_STMT, statement);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
