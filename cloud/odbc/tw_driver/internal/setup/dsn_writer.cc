#include "cloud/odbc/tw_driver/internal/setup/dsn_writer.h"

#include <optional>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

StatusRecord CheckIniText(const std::string& section, const DsnKeyMap& map) {
  if (section.find_first_of("[]\r\n") != std::string::npos) {
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "The data source name cannot hold \"[\", \"]\" or a "
                        "line break");
  }
  for (const auto& entry : map) {
    if (HasLineBreak(entry.first) || HasLineBreak(entry.second) ||
        absl::StrContains(entry.first, "=")) {
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          "The value of " + entry.first +
                              " cannot hold a line break");
    }
    // The installer would cut a longer line, or split it into junk
    // entries when it next rewrites the file.
    if (entry.first.size() + 1 + entry.second.size() > kMaxIniLineLength) {
      return StatusRecord(
          odbc_internal::SqlStateHY000(),
          "The value of " + entry.first + " is too long: at most " +
              std::to_string(kMaxIniLineLength - 1 - entry.first.size()) +
              " characters can be stored");
    }
  }
  return StatusRecord();
}

odbc_internal::StatusRecordOr<std::vector<std::string>> WriteDsnKeys(
    OdbcInstaller& installer, const std::string& dsn, const DsnKeyMap& map) {
  StatusRecord check = CheckIniText(dsn, map);
  if (!check.IsEmpty()) return check;
  std::vector<std::string> refused;
  for (const auto& entry : map) {
    if (!installer.WritePrivateProfileString(dsn, entry.first, entry.second,
                                             kOdbcIniFileName)) {
      refused.push_back(entry.first);
    }
  }
  return refused;
}

StatusRecord WriteRegistrySection(OdbcInstaller& installer,
                                  const IniFileLocations& locations,
                                  const std::string& path,
                                  const DsnKeyMap& map) {
  std::string error;
  std::optional<IniKeyLocation> located =
      LocateIniSection(locations, path, &error);
  if (!located) {
    TW_LOG(ERROR) << "WriteRegistrySection:: " << error;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Failed to create or open registry key for DSN");
  }
  StatusRecord check = CheckIniText(located->section, map);
  if (!check.IsEmpty()) return check;
  for (const auto& entry : map) {
    if (!installer.WritePrivateProfileString(located->section, entry.first,
                                             entry.second,
                                             located->file_name)) {
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          "Failed to set " + entry.first + " value");
    }
  }
  return StatusRecord();
}

StatusRecord SaveDriverSection(OdbcInstaller& installer,
                               const IniFileLocations& locations,
                               const DsnKeyMap& map) {
  return WriteRegistrySection(installer, locations,
                              GetDriverRegistryPath() + "\\Driver", map);
}

StatusRecord SaveDriverSection(const DsnKeyMap& map) {
  return SaveDriverSection(SystemOdbcInstaller(),
                           LocateIniFilesFromEnvironment(), map);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
