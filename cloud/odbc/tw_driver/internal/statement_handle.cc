/*
 * Manages which descriptor a statement uses in each of its four roles. The constructor creates one
 * implicit descriptor per role, and explicit ones may stand in for the two application roles.
 * Lookups prefer the explicit pointer and fall back to the implicit descriptor. Each link is
 * recorded on both sides, so replacing a descriptor or destroying the statement must also remove
 * the statement from the descriptor's users.
 */
#include "cloud/odbc/tw_driver/internal/statement_handle.h"

#include <sqlext.h>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecord MakeImplicitDescriptorRecord() {
  return odbc_internal::StatusRecord(
      "HY017", "Invalid use of an automatically allocated descriptor handle");
}

StatementHandle::StatementHandle(ConnectionHandle* connection_in)
    : HandleHeader(kStatementHandleTag), connection(connection_in) {
  // Roles count from 1 and the array from 0, so role 4 sits in `implicit_[3]`.
  for (int role = 1; role <= 4; ++role) {
    implicit_[role - 1] = std::make_unique<DescriptorHandle>(
        static_cast<DescriptorRole>(role), nullptr);
    implicit_[role - 1]->AddUser(this, role);
  }
}

StatementHandle::~StatementHandle() {
  // Explicit descriptors outlive the statement: drop their links to it.
  if (explicit_row_ != nullptr) {
    explicit_row_->RemoveUser(this, kApplicationRowDescriptor);
  }
  if (explicit_param_ != nullptr) {
    explicit_param_->RemoveUser(this, kApplicationParamDescriptor);
  }
  // The array's members are destroyed only after this body, so the descriptors still exist when
  // their tags change.
  for (auto& descriptor : implicit_) descriptor->type_tag = kFreedHandleTag;
}

DescriptorHandle* StatementHandle::GetImplicitDescriptor(int role) const {
  if (role < 1 || role > 4) return nullptr;
  return implicit_[role - 1].get();
}

DescriptorHandle* StatementHandle::GetDescriptorHandle(int role) const {
  if (role == kApplicationRowDescriptor && explicit_row_ != nullptr) {
    return explicit_row_;
  }
  if (role == kApplicationParamDescriptor && explicit_param_ != nullptr) {
    return explicit_param_;
  }
  return GetImplicitDescriptor(role);
}

odbc_internal::StatusRecord StatementHandle::SetDescriptorHandle(
    int role, DescriptorHandle* descriptor) {
  DescriptorHandle** slot = nullptr;
  if (role == kApplicationRowDescriptor) slot = &explicit_row_;
  if (role == kApplicationParamDescriptor) slot = &explicit_param_;
  // Only the application roles get a slot; others leave here with nothing changed.
  if (slot == nullptr) return MakeImplicitDescriptorRecord();
  // The implicit descriptor given back explicitly means "use the implicit".
  if (descriptor == GetImplicitDescriptor(role)) descriptor = nullptr;
  // The statement's own implicit descriptor has become null by now; tested earlier, it would be
  // refused too.
  if (descriptor != nullptr && descriptor->IsImplicit()) {
    return MakeImplicitDescriptorRecord();
  }
  // All refusals come before this line, so a failed call keeps the old link. Setting the same
  // explicit descriptor again removes its user entry and adds it back.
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
    record = odbc_internal::StatusRecord(
        "HY017", "Invalid try to set implementation descriptor");
  } else if (value != nullptr && !HasTagOf(value, SQL_HANDLE_DESC)) {
    record = odbc_internal::StatusRecord(
        "HY024", "Invalid attribute value (invalid descriptor handle)");
  } else {
    // Any attribute other than SQL_ATTR_APP_ROW_DESC that gets here is taken as the parameter one,
    // so callers must pass only the four descriptor attributes.
    const int role = attribute == SQL_ATTR_APP_ROW_DESC
                         ? kApplicationRowDescriptor
                         : kApplicationParamDescriptor;
    record = statement->SetDescriptorHandle(
        role, static_cast<DescriptorHandle*>(value));
  }
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << "SetDescriptorHandle:: " << record.message;
  }
  // Success also passes through here, with an empty record.
  return odbc_internal::ToSqlReturn(statement->diagnostics, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
