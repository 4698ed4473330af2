// Reading data-source sections and the driver's own section.
//
// Settings are addressed by registry key paths: the ODBC.INI key holds one
// subkey per data source, and the driver's key holds the subkey "Driver"
// with the logging settings. `GetSectionWin` reads the values of one key;
// `ParseConfig` reads every subkey of a key as a section. Both go through a
// `RegistryReader` (by default the ini files that unixODBC uses).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_REGISTRY_SECTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_REGISTRY_SECTIONS_H_

#include <map>
#include <memory>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Value name -> value text, as read from one key.
using RegistrySection = std::map<std::string, std::string>;
// Subkey name -> its section.
using RegistryConfiguration = std::map<std::string, RegistrySection>;

// Names and values that do not fit a 4096-byte buffer with their
// terminating zero are left out of a section.
inline constexpr std::size_t kMaxRegistryTextBytes = 4096;

// The key holding one subkey per data source.
std::string GetOdbcIniRegistryPath();

// The driver's own key (each separator two backslash characters); its
// subkey "Driver" holds LogLevel, LogPath, LogFileCount, LogFileSize and
// MaxThreads.
std::string GetDriverRegistryPath();

// The values of the key at `path`. Fails with "HY000" "Can't open registry
// key with path: <path>" when the key cannot be opened.
odbc_internal::StatusRecordOr<std::shared_ptr<RegistrySection>> GetSectionWin(
    const std::string& path);
odbc_internal::StatusRecordOr<std::shared_ptr<RegistrySection>> GetSectionWin(
    const RegistryReader& reader, const std::string& path);

// Every subkey of `path` as a section. A key that does not exist gives an
// empty configuration; a key that cannot be listed fails with "HY000"
// "RegQueryInfoKey failed with error code: <code>"; a subkey that cannot be
// read fails the whole load with its record.
odbc_internal::StatusRecordOr<std::shared_ptr<RegistryConfiguration>>
ParseConfig(const std::string& path);
odbc_internal::StatusRecordOr<std::shared_ptr<RegistryConfiguration>>
ParseConfig(const RegistryReader& reader, const std::string& path);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_REGISTRY_SECTIONS_H_
