/*
 * Ties a statement to the descriptors it uses and keeps both sides of each link in step. The
 * statement's slots say which explicit descriptor serves a role, and AddUser and RemoveUser tell
 * the descriptor about it. Links to the implicit descriptors are made at construction, links to
 * explicit ones change in the SetDescriptorHandle method, and the destructor drops those still
 * attached. The free SetDescriptorHandle checks the application's raw pointer first, then calls
 * the method and reports the outcome on the statement.
 */
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

#include <sqlext.h>

#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/constants/statement_attributes.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"
#include "cloud/odbc/tw_driver/internal/statement/row_ranges.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecord MakeImplicitDescriptorRecord() {
  return odbc_internal::StatusRecord(
      "HY017", "Invalid use of an automatically allocated descriptor handle");
}

odbc_internal::StatusRecord MakeImplementationDescriptorRecord() {
  return odbc_internal::StatusRecord(
      "HY017", "Invalid try to set implementation descriptor");
}

StatementHandle::StatementHandle(ConnectionHandle* connection_in)
    : HandleHeader(kStatementHandleTag),
      connection(connection_in),
      attributes(DefaultStatementAttributes()) {
  // These links stay in place even while an explicit descriptor stands in for an implicit one.
  for (int role = 1; role <= 4; ++role) {
    descriptors_.Implicit(role)->AddUser(this, role);
  }
  // The address keeps the default names of live statements distinct: a handle at 0x1000 gets
  // SQL_CUR4096.
  cursor_name =
      "SQL_CUR" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void StatementHandle::ResetDataAtExecution() {
  data_at_exec_param = 0;
  data_at_exec_put = false;
  data_at_exec_set = 0;
  data_at_exec_values.clear();
  // This is the descriptor in effect, so with an explicit one set its records are cleared and the
  // implicit one's are left alone.
  DescriptorHandle* apd = GetDescriptorHandle(kApplicationParamDescriptor);
  for (auto& entry : apd->records) {
    entry.second.put_data_buffer.clear();
    entry.second.put_data_is_null = false;
  }
}

StatementHandle::~StatementHandle() {
  // Asynchronous work uses the statement until it ends.
  CancelAndWaitForTasks();
  // Explicit descriptors outlive the statement: drop their links to it.
  if (descriptors_.explicit_ard != nullptr) {
    descriptors_.explicit_ard->RemoveUser(this, kApplicationRowDescriptor);
  }
  if (descriptors_.explicit_apd != nullptr) {
    descriptors_.explicit_apd->RemoveUser(this, kApplicationParamDescriptor);
  }
  // The tags are overwritten while the descriptors still exist; the member that holds them is
  // destroyed only after this body ends.
  for (int role = 1; role <= 4; ++role) {
    descriptors_.Implicit(role)->type_tag = kFreedHandleTag;
  }
}

DescriptorHandle* StatementHandle::GetImplicitDescriptor(int role) const {
  return descriptors_.Implicit(role);
}

DescriptorHandle* StatementHandle::GetDescriptorHandle(int role) const {
  // Mapped before the lookups, so this role finds an explicit row descriptor too.
  if (role == kExplicitDescriptor) role = kApplicationRowDescriptor;
  if (role == kApplicationRowDescriptor && descriptors_.explicit_ard) {
    return descriptors_.explicit_ard;
  }
  if (role == kApplicationParamDescriptor && descriptors_.explicit_apd) {
    return descriptors_.explicit_apd;
  }
  return GetImplicitDescriptor(role);
}

odbc_internal::StatusRecord StatementHandle::SetDescriptorHandle(
    int role, DescriptorHandle* descriptor) {
  // Pointing at the slot lets the steps below serve both application roles. It stays null for
  // every other role, kExplicitDescriptor included, which is not mapped here as it is in
  // GetDescriptorHandle.
  DescriptorHandle** slot = nullptr;
  if (role == kApplicationRowDescriptor) slot = &descriptors_.explicit_ard;
  if (role == kApplicationParamDescriptor) slot = &descriptors_.explicit_apd;
  if (slot == nullptr) {
    TW_LOG(ERROR) << "StatementHandle::SetDescriptorHandle:: Invalid attempt "
                     "to set an implementation descriptor.";
    return MakeImplementationDescriptorRecord();
  }
  // The implicit descriptor given back explicitly means "use the implicit".
  if (descriptor == GetImplicitDescriptor(role)) descriptor = nullptr;
  // The statement's own implicit descriptor has become null by now, so only a foreign one, or one
  // of another role, is refused. This must come before the old link is dropped, so that a refusal
  // changes nothing.
  if (descriptor != nullptr && descriptor->IsImplicit()) {
    return MakeImplicitDescriptorRecord();
  }
  // The old link goes before the new one is added; the other way round, setting the same
  // descriptor again could end with its link removed.
  if (*slot != nullptr) (*slot)->RemoveUser(this, role);
  *slot = descriptor;
  if (descriptor != nullptr) descriptor->AddUser(this, role);
  return odbc_internal::MakeSuccessStatusRecord();
}

SQLRETURN SetDescriptorHandle(StatementHandle* statement, SQLINTEGER attribute,
                              SQLPOINTER value) {
  odbc_internal::StatusRecord record;
  if (attribute == SQL_ATTR_IMP_ROW_DESC ||
      attribute == SQL_ATTR_IMP_PARAM_DESC) {
    // Refused before `value` is looked at, so even null gives this record.
    record = MakeImplementationDescriptorRecord();
  } else if (value != nullptr && !HasTagOf(value, SQL_HANDLE_DESC)) {
    record = odbc_internal::StatusRecord(
        "HY024", "Invalid attribute value (invalid descriptor handle)");
  } else {
    // Anything that is not the row attribute is taken as the parameter one, so callers must pass
    // only the four descriptor attributes. The tag was checked above, before the cast below.
    const int role = attribute == SQL_ATTR_APP_ROW_DESC
                         ? kApplicationRowDescriptor
                         : kApplicationParamDescriptor;
    record = statement->SetDescriptorHandle(
        role, static_cast<DescriptorHandle*>(value));
  }
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << "SetDescriptorHandle:: " << record.message;
  }
  return odbc_internal::ToSqlReturn(statement->diagnostics, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
