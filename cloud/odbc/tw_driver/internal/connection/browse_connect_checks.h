// The checks and the result text of a step-by-step connection
// (SQLBrowseConnect).
//
// Each step may send only the browsable attributes, and none that an
// earlier step already set. While something is missing, the result text
// names it in the browse-result form ("Keyword:Display=?;").
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_BROWSE_CONNECT_CHECKS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_BROWSE_CONNECT_CHECKS_H_

#include <map>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// `attributes` maps upper-case keys to values. Empty when every key is
// browsable and not yet set on the connection; else "HY000" naming the
// first offending key (in key order).
odbc_internal::StatusRecord ValidateAllowedAttributes(
    const ConnectionHandle& connection,
    const std::map<std::string, std::string>& attributes);

// The text naming what is still missing (catalog, then the OAuth mechanism,
// or the key file path once a mechanism is set). When nothing is missing:
// an empty record and no text.
odbc_internal::StatusRecordOr<std::string> BuildBrowseConnectPrompt(
    const ConnectionHandle& connection);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_BROWSE_CONNECT_CHECKS_H_
