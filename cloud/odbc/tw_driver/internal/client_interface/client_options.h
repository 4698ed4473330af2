// The driver's own option of a service-client call: how many times the
// retrying operations may repeat the call. Absent means 0 retries.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CLIENT_OPTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CLIENT_OPTIONS_H_

#include <cstdint>

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

struct MaxRetriesOption {
  using Type = std::int32_t;
};

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CLIENT_OPTIONS_H_
