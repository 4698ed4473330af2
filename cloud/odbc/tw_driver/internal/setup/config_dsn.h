// Adding, configuring and removing the driver's data sources (ConfigDSN).
//
// The attribute list becomes the data source's 37 values (defaults, the
// name mappings, the proxy password protected) and is written through the
// ODBC installer. With a parent window and a display the setup window
// edits the values first; where the driver runs there is no display, so
// every request takes the no-window path whatever parent the caller
// passes. System data sources are refused: the driver protects stored
// passwords per user, which a system data source cannot use.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_CONFIG_DSN_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_CONFIG_DSN_H_

#include <string>

#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"
#include "cloud/odbc/tw_driver/internal/platform/ini_registry.h"
#include "cloud/odbc/tw_driver/internal/platform/odbc_installer.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The request codes of ConfigDSN.
inline constexpr unsigned short kAddDsn = 1;
inline constexpr unsigned short kConfigDsn = 2;
inline constexpr unsigned short kRemoveDsn = 3;

// What a request reads and writes through; production uses the process's
// installer, the ini files of the environment and the user's protection.
struct ConfigDsnServices {
  OdbcInstaller& installer;
  const RegistryReader& registry;
  IniFileLocations locations;
  const UserDataProtector& protector;
};

// True when the request was carried out. Add: registers the data source,
// writes its 37 values and the four logging values (with a window: as the
// window holds them; cancelled: nothing). Configure: without a window the
// stored values, each replaced by an attribute given with a value; with
// one, the stored values as the window leaves them, and the logging values.
// Remove: unregisters the data source. A missing driver description, an
// attribute without "=", an unknown or system-data-source request, a
// mapped key's value that is neither its number nor its name, a value
// that cannot be protected or stored whole, a refused registration or a
// refused value give false, with an installer error naming the cause
// posted for SQLInstallerError; a value refused before writing leaves the
// store as it was.
bool ConfigureDataSource(widgets::HWND parent, unsigned short request,
                         const char* driver,
                         const char* attributes,
                         const ConfigDsnServices& services);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_CONFIG_DSN_H_
