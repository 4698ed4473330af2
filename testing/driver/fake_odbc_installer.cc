/*
 * Imitates the ODBC installer in memory, with store_ standing in for the ini files. Each operation
 * records its call before it decides the outcome, so refused and failed calls appear in the log
 * too. Nothing here locks, so one instance must not be used from several threads at once.
 */
#include "testing/driver/fake_odbc_installer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

bool FakeOdbcInstaller::WriteDSNToIni(const std::string& dsn,
                                      const std::string& driver) {
  // Only the call is kept: no section for the data source appears in store_.
  calls_.push_back({"SQLWriteDSNToIni", dsn, driver, "", ""});
  return !fail_dsn_writes_;
}

bool FakeOdbcInstaller::RemoveDSNFromIni(const std::string& dsn) {
  calls_.push_back({"SQLRemoveDSNFromIni", dsn, "", "", ""});
  if (fail_dsn_writes_) return false;
  // Erasing a name that has no section does nothing, and the removal still succeeds.
  store_[kOdbcIniFileName].erase(dsn);
  return true;
}

bool FakeOdbcInstaller::WritePrivateProfileString(
    const std::string& section, const std::string& entry,
    const std::string& value, const std::string& file_name) {
  calls_.push_back(
      {"SQLWritePrivateProfileString", section, entry, value, file_name});
  // Refusal goes by entry name alone, whatever the section or file.
  if (refused_.count(entry) > 0) return false;
  store_[file_name][section][entry] = value;
  return true;
}

std::optional<std::string> FakeOdbcInstaller::GetPrivateProfileString(
    const std::string& section, const std::string& entry,
    const std::string& default_value, int buffer_size,
    const std::string& file_name) {
  calls_.push_back(
      {"SQLGetPrivateProfileString", section, entry, "", file_name});
  if (buffer_size <= 0) return std::nullopt;
  std::string value = default_value;
  auto file = store_.find(file_name);
  if (file != store_.end()) {
    auto found_section = file->second.find(section);
    if (found_section != file->second.end()) {
      auto found = found_section->second.find(entry);
      if (found != found_section->second.end()) value = found->second;
    }
  }
  // One place is reserved for the terminator: with a buffer of 4, "abcdef" becomes "abc", while
  // "abc" fits whole. The default value is cut the same way.
  if (value.size() >= static_cast<std::size_t>(buffer_size)) {
    value.resize(static_cast<std::size_t>(buffer_size) - 1);
  }
  return value;
}

std::vector<std::string> FakeOdbcInstaller::WrittenEntries() const {
  std::vector<std::string> entries;
  for (const InstallerCall& call : calls_) {
    if (call.function == "SQLWritePrivateProfileString") {
      entries.push_back(call.entry);
    }
  }
  return entries;
}

std::map<std::string, std::string> FakeOdbcInstaller::Section(
    const std::string& file_name, const std::string& section) const {
  // Uses find, since operator[] would insert and cannot be called on a const map.
  auto file = store_.find(file_name);
  if (file == store_.end()) return {};
  auto found = file->second.find(section);
  if (found == file->second.end()) return {};
  return found->second;
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
