/*
 * Answers registry-style key lookups from odbc.ini and odbcinst.ini. A path is sorted into one of
 * four kinds: the data source root, a data source below it, the driver key, or its "Driver"
 * subkey; other paths do not open. Driver lookups first have to find which odbcinst.ini section
 * belongs to this library, by canonical path and then through the data sources. IniRegistry works
 * on a fixed set of locations but reads the files anew in each call, and the default reader also
 * works out the locations each time.
 */
#include "cloud/odbc/tw_driver/internal/platform/ini_registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/strerror.h"
#include "cloud/odbc/tw_driver/internal/platform/module_path.h"
#include "cloud/odbc/tw_driver/internal/platform/odbc_installer.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The directory Debian's unixODBC is built with (what `odbcinst -j` shows).
constexpr char kDefaultSystemIniDirectory[] = "/etc";
constexpr char kDriverSubkey[] = "Driver";

std::string GetEnvOrEmpty(const char* name) {
  return ::korvel::cloud::internal::GetEnv(name).value_or(std::string());
}

// Falls back to the password database entry of the real user ID. The entry's strings live in
// buffer, so the directory is copied into the returned string before buffer goes away; with no
// entry the result is empty.
std::string HomeDirectory() {
  std::string home = GetEnvOrEmpty("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) ==
          0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return std::string();
}

// An absolute name replaces the directory: "/etc" and "/a/inst.ini" give "/a/inst.ini", while
// "/etc" and "odbc.ini" give "/etc/odbc.ini".
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Resolves symbolic links so that different spellings of one file compare equal. realpath() fails
// for a file that does not exist, and the result is then empty, which callers must not take for a
// match.
std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return std::string();
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string BaseName(absl::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == absl::string_view::npos ? path
                                                      : path.substr(slash + 1));
}

// The files a lookup needs, read once per call.
struct LoadedFile {
  IniFileReadResult result;
  bool loaded() const {
    return result.state == IniFileReadResult::State::kLoaded;
  }
  bool unreadable() const {
    return result.state == IniFileReadResult::State::kUnreadable;
  }
};

std::string UnreadableMessage(const std::string& path, int error_code) {
  return absl::StrCat("cannot read ", path, ": ",
                      ::korvel::cloud::internal::StrError(error_code));
}

bool IsDsnPath(const std::string& path, std::string* dsn) {
  std::string prefix = GetOdbcIniRegistryPath() + "\\";
  if (path.size() <= prefix.size() ||
      !absl::StartsWithIgnoreCase(path, prefix)) {
    return false;
  }
  *dsn = path.substr(prefix.size());
  return true;
}

}  // namespace

IniFileLocations LocateIniFilesFromEnvironment() {
  IniFileLocations locations;
  locations.user_odbc_ini = GetEnvOrEmpty("ODBCINI");
  if (locations.user_odbc_ini.empty()) {
    std::string home = HomeDirectory();
    if (!home.empty()) locations.user_odbc_ini = JoinPath(home, ".odbc.ini");
  }
  std::string system_directory = GetEnvOrEmpty("ODBCSYSINI");
  if (system_directory.empty()) system_directory = kDefaultSystemIniDirectory;
  locations.system_odbc_ini = JoinPath(system_directory, "odbc.ini");
  std::string odbcinst_name = GetEnvOrEmpty("ODBCINSTINI");
  if (odbcinst_name.empty()) odbcinst_name = "odbcinst.ini";
  locations.odbcinst_ini = JoinPath(system_directory, odbcinst_name);
  locations.library_path = GetModuleFilePath();
  return locations;
}

// The result points into odbcinst and is valid only as long as that object. In the first pass the
// earliest matching section in file order wins.
const IniSection* FindDriverSection(const IniFile& odbcinst,
                                    const IniFile& user_odbc,
                                    const IniFile& system_odbc,
                                    const std::string& library_path) {
  const std::string own = CanonicalPath(library_path);
  // Without this check, an unresolved library would equal any Driver value that does not resolve
  // either, since both give an empty string.
  if (own.empty()) return nullptr;
  for (const IniSection& section : odbcinst.sections) {
    auto driver = section.Find("Driver");
    if (driver && CanonicalPath(*driver) == own) return &section;
  }
  // A data source naming a driver section whose library has our file name
  // (for instance a bare file name that the loader resolves).
  const std::string own_name = BaseName(own);
  for (const IniFile* odbc : {&user_odbc, &system_odbc}) {
    for (const IniSection& dsn : odbc->sections) {
      auto driver_name = dsn.Find("Driver");
      // A value with a slash is a library path, not the name of an odbcinst.ini section.
      if (!driver_name || driver_name->find('/') != std::string::npos) continue;
      const IniSection* section = odbcinst.FindSection(*driver_name);
      if (section == nullptr) continue;
      auto driver = section->Find("Driver");
      // For a library at /opt/lib/libx.so, a section with Driver=libx.so matches here although its
      // bare name did not resolve to the library above.
      if (driver && BaseName(*driver) == own_name) return section;
    }
  }
  return nullptr;
}

std::optional<IniKeyLocation> LocateIniSection(
    const IniFileLocations& locations, const std::string& path,
    std::string* error) {
  std::string dsn;
  // Answered without reading a file, so the section may not exist yet and a writer can still learn
  // where to put it.
  if (IsDsnPath(path, &dsn)) return IniKeyLocation{kOdbcIniFileName, dsn};
  if (path != GetDriverRegistryPath() + "\\" + kDriverSubkey) {
    *error = "no such key " + path;
    return std::nullopt;
  }
  LoadedFile odbcinst{ReadIniFile(locations.odbcinst_ini)};
  if (!odbcinst.loaded()) {
    *error = odbcinst.unreadable()
                 ? UnreadableMessage(locations.odbcinst_ini,
                                     odbcinst.result.error_code)
                 : "no file " + locations.odbcinst_ini;
    return std::nullopt;
  }
  // These two files are needed just for the fallback; one that cannot be loaded counts as having
  // no data sources.
  LoadedFile user{ReadIniFile(locations.user_odbc_ini)};
  LoadedFile system{ReadIniFile(locations.system_odbc_ini)};
  const IniSection* section =
      FindDriverSection(odbcinst.result.file, user.result.file,
                        system.result.file, locations.library_path);
  if (section == nullptr) {
    *error = "no driver section for " + locations.library_path;
    return std::nullopt;
  }
  // The name is copied out because section points into odbcinst, which ends with this call.
  return IniKeyLocation{kOdbcInstIniFileName, section->name};
}

RegistryKeyValues IniRegistry::ReadValues(const std::string& path) const {
  RegistryKeyValues key;
  std::string dsn;
  if (IsDsnPath(path, &dsn)) {
    for (const std::string* file :
         {&locations_.user_odbc_ini, &locations_.system_odbc_ini}) {
      LoadedFile odbc{ReadIniFile(*file)};
      // An unreadable user file ends the lookup, since going on could return a system section that
      // the user's file overrides.
      if (odbc.unreadable()) {
        key.unreadable = true;
        key.error = UnreadableMessage(*file, odbc.result.error_code);
        return key;
      }
      const IniSection* section = odbc.result.file.FindSection(dsn);
      if (section == nullptr) continue;
      key.opened = true;
      // Sections are not merged: with Catalog=user in the user's [Sales], the other keys of a
      // system [Sales] stay hidden.
      key.values = section->entries;
      return key;
    }
    key.error = "no data source named " + dsn;
    return key;
  }
  if (path == GetDriverRegistryPath() + "\\" + kDriverSubkey) {
    std::string error;
    std::optional<IniKeyLocation> located =
        LocateIniSection(locations_, path, &error);
    if (!located) {
      key.error = error;
      return key;
    }
    LoadedFile odbcinst{ReadIniFile(locations_.odbcinst_ini)};
    const IniSection* section =
        odbcinst.result.file.FindSection(located->section);
    // The file was read again after the section was located, so it may have changed or gone in
    // between.
    if (section == nullptr) {
      key.error = "no driver section for " + locations_.library_path;
      return key;
    }
    key.opened = true;
    key.values = section->entries;
    return key;
  }
  if (absl::EqualsIgnoreCase(path, GetOdbcIniRegistryPath()) ||
      path == GetDriverRegistryPath()) {
    key.opened = true;  // the parent keys exist but hold no values here
    return key;
  }
  key.error = "no such key " + path;
  return key;
}

RegistrySubkeys IniRegistry::ListSubkeys(const std::string& path) const {
  RegistrySubkeys subkeys;
  if (absl::EqualsIgnoreCase(path, GetOdbcIniRegistryPath())) {
    for (const std::string* file :
         {&locations_.user_odbc_ini, &locations_.system_odbc_ini}) {
      LoadedFile odbc{ReadIniFile(*file)};
      if (odbc.unreadable()) {
        // Opened together with an error code tells this failure apart from an absent key. Names
        // already taken from the user file stay in the list.
        subkeys.opened = true;
        subkeys.error_code = odbc.result.error_code;
        subkeys.error = UnreadableMessage(*file, odbc.result.error_code);
        return subkeys;
      }
      if (!odbc.loaded()) continue;
      subkeys.opened = true;
      for (const IniSection& section : odbc.result.file.sections) {
        bool seen = false;
        for (const std::string& name : subkeys.names) {
          // "Sales" in the user file and "SALES" in the system file give one name, in the user's
          // spelling.
          if (absl::EqualsIgnoreCase(name, section.name)) seen = true;
        }
        if (!seen) subkeys.names.push_back(section.name);
      }
    }
    return subkeys;
  }
  if (path == GetDriverRegistryPath()) {
    LoadedFile odbcinst{ReadIniFile(locations_.odbcinst_ini)};
    if (odbcinst.unreadable()) {
      subkeys.opened = true;
      subkeys.error_code = odbcinst.result.error_code;
      subkeys.error = UnreadableMessage(locations_.odbcinst_ini,
                                        odbcinst.result.error_code);
      return subkeys;
    }
    if (!odbcinst.loaded()) return subkeys;
    subkeys.opened = true;
    LoadedFile user{ReadIniFile(locations_.user_odbc_ini)};
    LoadedFile system{ReadIniFile(locations_.system_odbc_ini)};
    if (FindDriverSection(odbcinst.result.file, user.result.file,
                          system.result.file, locations_.library_path) !=
        nullptr) {
      // The subkey has this fixed name whatever the section is called, so ReadValues has to locate
      // the section again.
      subkeys.names.push_back(kDriverSubkey);
    }
    return subkeys;
  }
  return subkeys;
}

namespace {

// Locates the files afresh at every call, so that a changed environment or
// a newly written file is seen by the next connection.
class EnvironmentIniRegistry : public RegistryReader {
 public:
  RegistryKeyValues ReadValues(const std::string& path) const override {
    return IniRegistry(LocateIniFilesFromEnvironment()).ReadValues(path);
  }
  RegistrySubkeys ListSubkeys(const std::string& path) const override {
    return IniRegistry(LocateIniFilesFromEnvironment()).ListSubkeys(path);
  }
};

}  // namespace

const RegistryReader& DefaultRegistryReader() {
  // Created on first use and not deleted, so the reference stays valid even while other static
  // objects are being destroyed.
  static const auto* const reader = new EnvironmentIniRegistry;
  return *reader;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
