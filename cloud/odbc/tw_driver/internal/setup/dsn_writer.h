// Writing a data source and the driver's section through the installer.
//
// Both writers check their texts first (`CheckIniText`): a line break in a
// value, or "[", "]" or a line break in a section name, would add lines to
// the ini file (another "Driver=", say), and a "key=value" line longer than
// the installer reads back would be cut or split, so such a text is refused
// before anything is written.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DSN_WRITER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DSN_WRITER_H_

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/ini_registry.h"
#include "cloud/odbc/tw_driver/internal/platform/odbc_installer.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Empty when `section` and every value can be stored whole; else "HY000"
// naming the section or the first key whose value cannot.
odbc_internal::StatusRecord CheckIniText(const std::string& section,
                                         const DsnKeyMap& map);

// Checks, then writes each entry of `map` in order to the data source's
// section of "ODBC.INI" (37 calls for a full key map). Returns the keys the
// installer refused; the others are written all the same.
odbc_internal::StatusRecordOr<std::vector<std::string>> WriteDsnKeys(
    OdbcInstaller& installer, const std::string& dsn, const DsnKeyMap& map);

// Writes `map` in order as the values of the key at `path`, mapped onto the
// ini files as `IniRegistry` reads them: a data source's section of
// "ODBC.INI", or the driver's own section of "ODBCINST.INI" for the driver
// key's "Driver" subkey. A path with no section (no driver section found)
// is "HY000" "Failed to create or open registry key for DSN" and nothing is
// written; a refused value is "HY000" "Failed to set <key> value", the keys
// before it written and the rest not.
odbc_internal::StatusRecord WriteRegistrySection(
    OdbcInstaller& installer, const IniFileLocations& locations,
    const std::string& path, const DsnKeyMap& map);

// The four logging keys into the driver's section (the driver key followed
// by "\Driver").
odbc_internal::StatusRecord SaveDriverSection(OdbcInstaller& installer,
                                              const IniFileLocations& locations,
                                              const DsnKeyMap& map);
odbc_internal::StatusRecord SaveDriverSection(const DsnKeyMap& map);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DSN_WRITER_H_
