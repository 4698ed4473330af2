// Prompting for a connection's settings in the setup window.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DRIVER_PROMPT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DRIVER_PROMPT_H_

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/connection_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The whole SQLDriverConnect call in prompting mode. This build has no
// display to show the window on, so every call ends as a failed dialog:
// "IM008" "Dialog failed", with nothing parsed or changed.
SQLRETURN HandleDriverPrompt(const std::string& connection_string,
                             SQLHWND window, SQLCHAR* out_string,
                             SQLSMALLINT buffer_length,
                             SQLSMALLINT* out_length,
                             ConnectionHandle* connection);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DRIVER_PROMPT_H_
