// Registry keys mapped onto unixODBC's ini files.
//
//   ODBC.INI key                   -> the sections of the user odbc.ini,
//                                     then those of the system odbc.ini
//   ODBC.INI key \ <DSN>           -> that data source's section (the user
//                                     file's section wins over the system's)
//   driver key                     -> one subkey "Driver" when the driver's
//                                     own odbcinst.ini section is found
//   driver key \ Driver            -> the driver's odbcinst.ini section
//
// The driver's section is the one whose Driver= value names this library
// (canonical paths compared). Failing that, a data source whose Driver=
// names an odbcinst.ini section registering a library of the same file name
// leads to that section.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_INI_REGISTRY_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_INI_REGISTRY_H_

#include <optional>
#include <string>

#include "cloud/odbc/tw_driver/internal/platform/ini_file.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct IniFileLocations {
  std::string user_odbc_ini;    // $ODBCINI, else ~/.odbc.ini
  std::string system_odbc_ini;  // <system dir>/odbc.ini
  std::string odbcinst_ini;     // <system dir>/$ODBCINSTINI or odbcinst.ini
  std::string library_path;     // this library, as loaded
};

// unixODBC's search order: the system directory is $ODBCSYSINI, else the
// directory unixODBC was built with ("/etc" on Debian).
IniFileLocations LocateIniFilesFromEnvironment();

class IniRegistry : public RegistryReader {
 public:
  explicit IniRegistry(IniFileLocations locations)
      : locations_(std::move(locations)) {}

  RegistryKeyValues ReadValues(const std::string& path) const override;
  RegistrySubkeys ListSubkeys(const std::string& path) const override;

 private:
  IniFileLocations locations_;
};

// Where the values of a key path live: the installer's file name ("ODBC.INI"
// or "ODBCINST.INI") and the section. Reading (`IniRegistry`) and writing
// (the setup's registry writer) share this one mapping.
struct IniKeyLocation {
  std::string file_name;
  std::string section;
};

// The section of a data-source path or of the driver's "Driver" subkey;
// nothing, with `error` saying why, for any other path and when the files
// hold no driver section.
std::optional<IniKeyLocation> LocateIniSection(
    const IniFileLocations& locations, const std::string& path,
    std::string* error);

// Finds the driver's own section in `odbcinst` (see above); null if none.
const IniSection* FindDriverSection(const IniFile& odbcinst,
                                    const IniFile& user_odbc,
                                    const IniFile& system_odbc,
                                    const std::string& library_path);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_INI_REGISTRY_H_
