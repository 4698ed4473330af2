/*
 * Reads and sets environment attributes on behalf of the ODBC exports. Both workers first turn the
 * raw handle into a checked environment and then leave the choice of attribute, and the verdict on
 * its value, to the environment's GetAttribute and SetAttribute.
 */
#include "cloud/odbc/tw_driver/odbc_environment.h"

#include <cstdint>

#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

SQLRETURN SQLGetEnvAttrInternal(SQLHENV environment_handle,
                                SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER /*buffer_length*/,
                                SQLINTEGER* /*string_length*/) {
  TW_LOG(INFO) << "SQLGetEnvAttrInternal:: Start";
  auto environment = ValidateEnvironmentHandle(environment_handle);
  if (!environment.ok()) return environment.GetReturnCode();
  // Refused here because GetAttribute is handed this pointer as its output. The handle has to be
  // validated first, as the refusal is recorded on the environment itself.
  if (value == nullptr) {
    return ToSqlReturn((*environment)->diagnostics,
                       odbc_internal::StatusRecord("HY092", "Null attribute value"));
  }
  return (*environment)->GetAttribute(attribute, static_cast<SQLINTEGER*>(value));
}

SQLRETURN SQLSetEnvAttrInternal(SQLHENV environment_handle,
                                SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER /*string_length*/) {
  TW_LOG(INFO) << "SQLSetEnvAttrInternal:: Start";
  auto environment = ValidateEnvironmentHandle(environment_handle);
  if (!environment.ok()) {
    return ValidationFailure("SQLSetEnvAttr::ValidateEnvironmentHandle",
                             environment);
  }
  // The value travels in the pointer argument; only its low 32 bits count.
  const auto number = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value)));
  // The narrowing keeps the sign of a 32-bit value: a pointer holding -1 has its low 32 bits all
  // set and arrives as -1.
  return (*environment)->SetAttribute(attribute, number);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
