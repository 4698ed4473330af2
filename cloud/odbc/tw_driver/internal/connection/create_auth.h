// Derives the authentication settings of a connect from the connection's
// settings.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CREATE_AUTH_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CREATE_AUTH_H_

#include "cloud/odbc/tw_driver/internal/client_interface/authentication_settings.h"
#include "cloud/odbc/tw_driver/internal/connection/dsn_configuration.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Copies the credential, trust, proxy and endpoint settings. The mechanism
// text becomes a number (leading blanks and a sign allowed, digits up to the
// first other character); one that holds no number or does not fit 32 bits
// is logged and read as 0. An empty TrustedCerts becomes the driver's
// default roots file. Never fails.
odbc_tarnwell_client_interface::AuthenticationSettings CreateAuth(
    const DsnConfiguration& configuration);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CREATE_AUTH_H_
