// The workers behind SQLGetDescField, SQLSetDescField, SQLGetDescRec,
// SQLSetDescRec and SQLCopyDesc.
#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_workers.h"

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_fields_io.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::StatusRecord;

namespace {

// An implementation parameter record the application set is its own
// description of the parameter, which a later preparation keeps.
void MarkDescribed(DescriptorHandle& descriptor, SQLSMALLINT record) {
  // Record 0 is not a parameter, and a successful set need not leave the record in existence.
  // HasRecord comes first because GetOrCreateRecord would otherwise add a parameter the
  // application never described.
  if (descriptor.kind != kImplementationParamDescriptor || record < 1 ||
      !descriptor.HasRecord(record)) {
    return;
  }
  descriptor.GetOrCreateRecord(record).described_by_application = true;
}

}  // namespace

SQLRETURN SQLGetDescFieldInternal(SQLHDESC handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value,
                                  SQLINTEGER buffer_length,
                                  SQLINTEGER* string_length) {
  TW_LOG(INFO) << "SQLGetDescFieldInternal:: Start";
  auto descriptor = ValidateDescriptorHandle(handle);
  if (!descriptor.ok()) {
    return ValidationFailure("SQLGetDescField::ValidateDescriptorHandle",
                             descriptor);
  }
  // GetDescField answers with a status, which ToSqlReturn turns into the return code using this
  // descriptor's own diagnostics.
  return odbc_internal::ToSqlReturn(
      (*descriptor)->diagnostics,
      GetDescField(**descriptor, record, field, value, buffer_length,
                   string_length, false));
}

SQLRETURN SQLSetDescFieldInternal(SQLHDESC handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value,
                                  SQLINTEGER buffer_length) {
  TW_LOG(INFO) << "SQLSetDescFieldInternal:: Start";
  auto descriptor = ValidateDescriptorHandle(handle);
  if (!descriptor.ok()) {
    // Without a valid handle there is no descriptor whose diagnostics could take the error, so
    // ValidationFailure supplies the return code.
    return ValidationFailure("SQLSetDescField", descriptor);
  }
  // The code is kept in a variable because the mark below depends on the outcome.
  const SQLRETURN result = odbc_internal::ToSqlReturn(
      (*descriptor)->diagnostics,
      SetDescField(**descriptor, record, field, value, buffer_length));
  // Marked only after success, so a refused set does not make a later preparation keep a
  // description the application failed to change. SQL_SUCCEEDED also covers SQL_SUCCESS_WITH_INFO.
  if (SQL_SUCCEEDED(result)) MarkDescribed(**descriptor, record);
  return result;
}

SQLRETURN SQLGetDescRecInternal(SQLHDESC handle, SQLSMALLINT record,
                                SQLCHAR* name, SQLSMALLINT buffer_length,
                                SQLSMALLINT* name_length, SQLSMALLINT* type,
                                SQLSMALLINT* subtype, SQLLEN* length,
                                SQLSMALLINT* precision, SQLSMALLINT* scale,
                                SQLSMALLINT* nullable) {
  TW_LOG(INFO) << "SQLGetDescRecInternal:: Start";
  auto descriptor = ValidateDescriptorHandle(handle);
  if (!descriptor.ok()) {
    return ValidationFailure("SQLGetDescRec::ValidateDescriptorHandle",
                             descriptor);
  }
  // GetDescRec already yields a SQLRETURN, so nothing is converted here, unlike in
  // SQLGetDescFieldInternal.
  return GetDescRec(**descriptor, record, name, buffer_length, name_length,
                    type, subtype, length, precision, scale, nullable);
}

SQLRETURN SQLSetDescRecInternal(SQLHDESC handle, SQLSMALLINT record,
                                SQLSMALLINT type, SQLSMALLINT subtype,
                                SQLLEN length, SQLSMALLINT precision,
                                SQLSMALLINT scale, SQLPOINTER data,
                                SQLLEN* string_length, SQLLEN* indicator) {
  TW_LOG(INFO) << "SQLSetDescRecInternal:: Start";
  auto descriptor = ValidateDescriptorHandle(handle);
  if (!descriptor.ok()) {
    return ValidationFailure("SQLSetDescRec::ValidateDescriptorHandle",
                             descriptor);
  }
  const SQLRETURN result =
      SetDescRec(**descriptor, record, type, subtype, length, precision,
                 scale, data, string_length, indicator);
  // Same rule as for single fields: for a parameter record of an IPD, a successful call makes the
  // description the application's own.
  if (SQL_SUCCEEDED(result)) MarkDescribed(**descriptor, record);
  return result;
}

// Checks run in a fixed order: source handle, target handle, target kind, then identity. When both
// handles are invalid, the source's failure is the one returned.
SQLRETURN SQLCopyDescInternal(SQLHDESC source_handle, SQLHDESC target_handle) {
  TW_LOG(INFO) << "SQLCopyDescInternal:: Start";
  auto source = ValidateDescriptorHandle(source_handle);
  if (!source.ok()) {
    return ValidationFailure("SQLCopyDesc::ValidateDescriptorHandle", source);
  }
  auto target = ValidateDescriptorHandle(target_handle);
  if (!target.ok()) {
    return ValidationFailure("SQLCopyDesc::ValidateDescriptorHandle", target);
  }
  DescriptorHandle& to = **target;
  // An IRD may be the source but not the target. This precedes the identity test, so copying an
  // IRD onto itself gives HY016, not success.
  if (to.kind == kImplementationRowDescriptor) {
    StatusRecord record("HY016",
                        "Cannot modify an implementation row descriptor");
    TW_LOG(ERROR) << "SQLCopyDesc:: " << record.message;
    // The error goes to the target's diagnostics, since the target is what cannot be modified.
    return odbc_internal::ToSqlReturn(to.diagnostics, record);
  }
  const DescriptorHandle& from = **source;
  // Compares the objects themselves. A copy onto itself returns here, so the steps below never
  // replace records with the collection they are reading from.
  if (&from == &to) return SQL_SUCCESS;
  to.header.CopyHeaderRecordsFrom(from.header);
  // Takes the source's whole set of records in one call; a refusal comes back as a non-empty
  // status, is logged, and reaches the application through the target's diagnostics.
  StatusRecord record = to.SetDescriptorRecords(from.records);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << "SQLCopyDesc::SetDescriptorRecords:: " << record.message;
  }
  return odbc_internal::ToSqlReturn(to.diagnostics, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
