// The worker behind ConfigDSN: adds, configures or removes a data source.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_WORKERS_H_

#include <odbcinst.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The low byte of the result is the BOOL that ConfigDSN returns.
int ConfigDSNInternal(HWND parent, WORD request, LPCSTR driver,
                      LPCSTR attributes);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_WORKERS_H_
