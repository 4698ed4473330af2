#include "cloud/odbc/tw_driver/internal/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecord MakeImplicitDescriptorRecord() {
  return odbc_internal::StatusRecord(
      "HY017", "Invalid use of an automatically allocated descriptor handle");
}

StatementHandle::StatementHandle(ConnectionHandle* connection_in)
    : HandleHeader(kStatementHandleTag), connection(connection_in) {
  for (int role = 1; role <= 4; ++role) {
    implicit_[role - 1] = std::make_unique<DescriptorHandle>(
        static_cast<DescriptorRole>(role), nullptr);
    implicit_[role - 1]->users.insert({this, role});
  }
}

StatementHandle::~StatementHandle() {
  // Explicit descriptors outlive the statement: drop their links to it.
  if (explicit_row_ != nullptr) {
    explicit_row_->users.erase({this, kApplicationRowDescriptor});
  }
  if (explicit_param_ != nullptr) {
    explicit_param_->users.erase({this, kApplicationParamDescriptor});
  }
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
  if (slot == nullptr) return MakeImplicitDescriptorRecord();
  // The implicit descriptor given back explicitly means "use the implicit".
  if (descriptor == GetImplicitDescriptor(role)) descriptor = nullptr;
  if (*slot != nullptr) (*slot)->users.erase({this, role});
  *slot = descriptor;
  if (descriptor != nullptr) descriptor->users.insert({this, role});
  return odbc_internal::MakeSuccessStatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
