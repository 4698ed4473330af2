// What the driver does when the library is loaded: it keeps its own file
// path (the setup windows and the trusted-certificates file are found beside
// it) and asks gRPC for the native DNS resolver unless the host process
// already chose one. Nothing else starts until the first ODBC call.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_LIBRARY_LOAD_H_
#define TW_CLOUD_ODBC_TW_DRIVER_LIBRARY_LOAD_H_

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The path of the loaded driver library (empty if it could not be found).
const std::string& DriverModulePath();

// The load-time work; runs from the library's constructor, and may be run
// again (it is idempotent).
void OnLibraryLoad();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_LIBRARY_LOAD_H_
