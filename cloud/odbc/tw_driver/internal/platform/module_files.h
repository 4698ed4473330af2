// Locations of the files that ship with the driver.
//
// The trusted-certificates bundle delivered with the driver lies in the
// folder "assets" beside the library ("assets/roots.pem"). Connection set-up
// hands `GetDefaultTrustedCertsPath` to the transport; the setup dialog
// shows and stores `GetDefaultRootsPemPath`. Both name the same file.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_MODULE_FILES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_MODULE_FILES_H_

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The directory of the driver's module as UTF-16, without a trailing
// separator; empty when the module cannot be found.
std::u16string GetModuleDirectory();

// The module's directory + "/assets/roots.pem" as a file-system path;
// empty when the module cannot be found.
std::string GetDefaultTrustedCertsPath();

// The same file as UTF-8 text, for display and storage; empty when the
// module directory is empty.
std::string GetDefaultRootsPemPath();

namespace module_files_internal {
// The directory part of a module file name: everything before the last
// "/", or empty when there is none.
std::string DirectoryOf(const std::string& module_file);
}  // namespace module_files_internal

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_MODULE_FILES_H_
