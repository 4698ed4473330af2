// Prompting for a connection's settings in the setup window.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DRIVER_PROMPT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DRIVER_PROMPT_H_

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The whole SQLDriverConnect call in prompting mode: the setup window,
// loaded from the named data source's section, edits the settings, and OK
// connects with what it holds. Without a window or a display (always where
// the driver runs) the call is "IM008" "Dialog failed", nothing parsed or
// changed; a window closed without OK gives SQL_NO_DATA and no connect.
SQLRETURN HandleDriverPrompt(const std::string& connection_string,
                             SQLHWND window, SQLCHAR* out_string,
                             SQLSMALLINT buffer_length,
                             SQLSMALLINT* out_length,
                             ConnectionHandle* connection);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DRIVER_PROMPT_H_
