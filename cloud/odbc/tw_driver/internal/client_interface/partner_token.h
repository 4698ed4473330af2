// The user-agent suffix made from a connection's partner token.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PARTNER_TOKEN_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PARTNER_TOKEN_H_

#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// Empty for an empty token. Otherwise the first "(KPN:value[; more])" found
// anywhere in the text (blanks allowed inside the parentheses and around
// the semicolon) gives " (KPN:value)" or " (KPN:value; more)"; text around
// it is dropped. No such part, or a suffix byte outside printable ASCII
// (the suffix goes into request headers), gives HY024 "Invalid PartnerToken
// format.".
odbc_internal::StatusRecordOr<std::string> ParsePartnerToken(
    const std::string& token);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PARTNER_TOKEN_H_
