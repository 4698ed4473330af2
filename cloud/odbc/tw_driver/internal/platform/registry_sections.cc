/*
 * Builds sections, maps from value name to text, out of what a RegistryReader returns. ParseConfig
 * lists the subkeys of a key and reads each through GetSectionWin; the overloads without a reader
 * use the default one. Reader failures are logged and returned as status records, while oversized
 * entries are dropped without an error.
 */
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Leaves room for the terminating zero: 4095 bytes fit, 4096 do not.
bool FitsBuffer(const std::string& text) {
  return text.size() < kMaxRegistryTextBytes;
}

}  // namespace

std::string GetOdbcIniRegistryPath() {
  return "SOFTWARE\\WOW6432Node\\ODBC\\ODBC.INI";
}

std::string GetDriverRegistryPath() {
  return "SOFTWARE\\\\WOW6432Node\\\\Korvel\\\\ODBC Driver for Tarnwell";
}

StatusRecordOr<std::shared_ptr<RegistrySection>> GetSectionWin(
    const std::string& path) {
  return GetSectionWin(DefaultRegistryReader(), path);
}

StatusRecordOr<std::shared_ptr<RegistrySection>> GetSectionWin(
    const RegistryReader& reader, const std::string& path) {
  RegistryKeyValues key = reader.ReadValues(path);
  if (!key.opened) {
    TW_LOG(ERROR) << "GetSectionWin::RegOpenKeyEx:: " << key.error;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Can't open registry key with path: " + path);
  }
  auto section = std::make_shared<RegistrySection>();
  for (auto& value : key.values) {
    // The size test sees the whole value, before the cut at a zero byte, so a long value is
    // dropped even if its text ends early. If a name occurs twice, the later value replaces the
    // earlier.
    if (!FitsBuffer(value.first) || !FitsBuffer(value.second)) continue;
    // Text ends at the first zero byte, as a registry string does.
    std::string text = value.second.substr(0, value.second.find('\0'));
    (*section)[value.first] = std::move(text);
  }
  return section;
}

StatusRecordOr<std::shared_ptr<RegistryConfiguration>> ParseConfig(
    const std::string& path) {
  return ParseConfig(DefaultRegistryReader(), path);
}

StatusRecordOr<std::shared_ptr<RegistryConfiguration>> ParseConfig(
    const RegistryReader& reader, const std::string& path) {
  auto configuration = std::make_shared<RegistryConfiguration>();
  RegistrySubkeys subkeys = reader.ListSubkeys(path);
  // A missing key counts as success with nothing configured. This test comes before the error
  // code, which has a meaning only for a key that exists.
  if (!subkeys.opened) return configuration;
  if (subkeys.error_code != 0) {
    TW_LOG(ERROR) << "ParseConfig::RegQueryInfoKey:: " << subkeys.error;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        absl::StrCat("RegQueryInfoKey failed with error code: ",
                                     subkeys.error_code));
  }
  for (const std::string& name : subkeys.names) {
    // An oversized name is skipped before its key is read, so it cannot make the load fail.
    if (!FitsBuffer(name)) continue;
    auto section = GetSectionWin(reader, path + "\\" + name);
    if (!section.ok()) {
      TW_LOG(ERROR) << "ParseConfig::GetSectionWin:: "
                    << section.record_or_success().message;
      // One unreadable subkey discards the sections gathered so far; callers get either the full
      // configuration or an error.
      return section.record_or_success();
    }
    (*configuration)[name] = std::move(*section.value());
  }
  return configuration;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
