// Turns a failed client-library status into the driver's diagnostic record.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_STATUS_CONVERSION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_STATUS_CONVERSION_H_

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// "[Tarnwell] " + the status message, row and column unknown; SQLSTATE and
// native error by code: INVALID_ARGUMENT 42000/400, NOT_FOUND HY000/404,
// PERMISSION_DENIED 42000/403, ABORTED HY000/409, INTERNAL HY000/501,
// UNAUTHENTICATED 28000/401, any other HY000/500.
odbc_internal::StatusRecord ConvertStatusToStatusRecord(const Status& status);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_STATUS_CONVERSION_H_
