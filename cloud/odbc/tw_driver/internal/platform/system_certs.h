// The system's trusted root certificates as one PEM file, for connections
// that use the system trust store. The distribution keeps them in a bundle
// that the driver reads in place; nothing is written.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_SYSTEM_CERTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_SYSTEM_CERTS_H_

#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr char kSystemCertsPemPath[] =
    "/etc/ssl/certs/ca-certificates.crt";

// `bundle` when it is a readable, non-empty regular file; else HY000
// "Failed to open system ROOT certificate store.". Tests pass their own
// bundle path.
odbc_internal::StatusRecordOr<std::string> SystemCertsPemPath(
    const std::string& bundle = kSystemCertsPemPath);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_SYSTEM_CERTS_H_
