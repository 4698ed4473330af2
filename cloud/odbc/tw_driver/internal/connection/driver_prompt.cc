#include "cloud/odbc/tw_driver/internal/connection/driver_prompt.h"

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

SQLRETURN HandleDriverPrompt(const std::string& /*connection_string*/,
                             SQLHWND /*window*/, SQLCHAR* /*out_string*/,
                             SQLSMALLINT /*buffer_length*/,
                             SQLSMALLINT* /*out_length*/,
                             ConnectionHandle* connection) {
  TW_LOG(ERROR) << "HandleDriverPrompt:: Dialog failed";
  return odbc_internal::ToSqlReturn(
      connection, odbc_internal::StatusRecord("IM008", "Dialog failed"));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
