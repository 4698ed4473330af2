// The file the driver's code was loaded from.
//
// The driver is a shared library loaded by the Driver Manager; files that
// ship with it (the trusted-certificates bundle under "assets/") are found
// beside it. The lookup asks the dynamic loader which object holds an
// address inside this module, so it names the library when the driver is
// loaded and the test executable when the code is linked into one.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_MODULE_PATH_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_MODULE_PATH_H_

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The absolute path of the module holding the driver's code, or empty when
// the loader cannot tell.
std::string GetModuleFilePath();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_MODULE_PATH_H_
