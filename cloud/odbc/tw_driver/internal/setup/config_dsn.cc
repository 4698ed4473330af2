#include "cloud/odbc/tw_driver/internal/setup/config_dsn.h"

#include <mutex>
#include <optional>
#include <string>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_writer.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

constexpr unsigned short kSystemDsnMode = 2;  // ODBC_SYSTEM_DSN

// Ends a request that is not carried out: logs why and posts it as an
// installer error, so that the application's SQLInstallerError tells it.
bool Refuse(OdbcInstaller& installer, unsigned int code,
            const std::string& message) {
  TW_LOG(ERROR) << "ConfigDSN:: " << message;
  if (!installer.PostInstallerError(code, message)) {
    TW_LOG(WARNING) << "ConfigDSN:: the installer error could not be posted";
  }
  return false;
}

// A value that cannot be stored whole is a bad keyword value.
bool RefuseText(OdbcInstaller& installer, const StatusRecord& check) {
  return Refuse(installer, ODBC_ERROR_INVALID_KEYWORD_VALUE, check.message);
}

// The value of `key` (any case) in `map` when the key is present.
std::optional<std::string> FindIgnoringCase(const DsnKeyMap& map,
                                            const std::string& key) {
  for (const auto& entry : map) {
    if (absl::EqualsIgnoreCase(entry.first, key)) return entry.second;
  }
  return std::nullopt;
}

bool GivenWithValue(const DsnKeyMap& attributes, const std::string& key) {
  auto value = FindIgnoringCase(attributes, key);
  return value.has_value() && !value->empty();
}

// The data source's stored values, read whole; nothing when the section
// exists but cannot be read.
std::optional<DsnKeyMap> ReadStoredSection(const RegistryReader& registry,
                                           const std::string& dsn) {
  RegistryKeyValues read =
      registry.ReadValues(GetOdbcIniRegistryPath() + "\\" + dsn);
  DsnKeyMap stored;
  if (!read.opened) {
    if (read.unreadable) {
      TW_LOG(ERROR) << "ConfigDSN:: the data source's section cannot be read: "
                    << read.error;
      return std::nullopt;
    }
    return stored;
  }
  for (const auto& value : read.values) stored.emplace(value);
  return stored;
}

// Configure without a window: the stored section is the base, each
// attribute given with a value replaces its key (mapped and protected as
// the attribute list is), and defaults fill keys absent from both. A
// stored protected password stays as stored unless a password is given.
DsnKeyMap MergeOverStored(const DsnKeyMap& attributes,
                                         const DsnKeyMap& from_attributes,
                                         const DsnKeyMap& stored) {
  DsnKeyMap merged;
  for (const std::string& key : DsnKeyNames()) {
    bool given = GivenWithValue(attributes, key);
    if (key == "ProxyPwd_Enc") {
      given = given || GivenWithValue(attributes, "ProxyPwd");
    }
    if (key == "ProxyPwd") {
      merged[key] = std::string();  // the plain password is never stored
      continue;
    }
    auto kept = FindIgnoringCase(stored, key);
    if (given || !kept.has_value()) {
      merged[key] = from_attributes.at(key);
    } else {
      merged[key] = *kept;
    }
  }
  return merged;
}

// Writes the 37 values; every refused key is logged and makes the request
// fail, after all were tried.
bool WriteValues(OdbcInstaller& installer, const std::string& dsn,
                 const DsnKeyMap& map) {
  auto refused = WriteDsnKeys(installer, dsn, map);
  if (!refused.ok()) return RefuseText(installer, *refused.record());
  for (const std::string& key : *refused) {
    TW_LOG(ERROR) << "ConfigDSN:: the installer refused the value of " << key;
  }
  if (refused->empty()) return true;
  return Refuse(installer, ODBC_ERROR_REQUEST_FAILED,
                "The installer refused the value of " + refused->front() +
                    " of the data source " + dsn);
}

bool RefuseUnreadable(OdbcInstaller& installer, const std::string& dsn) {
  return Refuse(installer, ODBC_ERROR_REQUEST_FAILED,
                "The stored values of the data source " + dsn +
                    " cannot be read");
}

bool AddDataSource(const char* driver, const DsnValueSet& values,
                   const ConfigDsnServices& services) {
  const DsnKeyMap map = BuildDsnKeyMap(values);
  StatusRecord check = CheckIniText(values.DSN, map);
  if (!check.IsEmpty()) return RefuseText(services.installer, check);
  if (!services.installer.WriteDSNToIni(values.DSN, driver)) {
    return Refuse(services.installer, ODBC_ERROR_CREATE_DSN_FAILED,
                  "The data source " + values.DSN +
                      " could not be registered for the driver " + driver);
  }
  const bool written = WriteValues(services.installer, values.DSN, map);
  // A user may not be allowed to write the driver's section (the system
  // odbcinst.ini): the data source still stands.
  StatusRecord logging = SaveDriverSection(
      services.installer, services.locations, BuildLoggingKeyMap(values));
  if (!logging.IsEmpty()) {
    TW_LOG(WARNING) << "ConfigDSN::SaveDriverSection:: " << logging.message;
  }
  return written;
}

bool ConfigureExisting(const DsnKeyMap& attributes, const DsnValueSet& values,
                       const ConfigDsnServices& services) {
  auto stored = ReadStoredSection(services.registry, values.DSN);
  if (!stored) return RefuseUnreadable(services.installer, values.DSN);
  return WriteValues(services.installer, values.DSN,
                     MergeOverStored(attributes, BuildDsnKeyMap(values), *stored));
}

// The values the window leaves, after it loaded `stored` (configure) or
// the defaults (add). Nothing when protecting the typed password failed.
std::optional<DsnValueSet> RunWindow(const DsnValueSet& from_attributes,
                                     const DsnKeyMap* stored,
                                     const ConfigDsnServices& services) {
  ProxyOptionsWindow proxy;
  AdvanceOptions advanced;
  DriverForm form(nullptr);
  if (stored == nullptr) {
    form.LoadDefaults();
  } else {
    DsnKeyMap map = *stored;
    map["DSN"] = from_attributes.DSN;
    auto section = GetSectionWin(services.registry,
                                 GetDriverRegistryPath() + "\\Driver");
    LoggingOptionsWindow logging;
    if (section.ok()) {
      logging.Load(DsnKeyMap((*section)->begin(), (*section)->end()));
    } else {
      // An unreadable driver section shows the logging defaults.
      logging.LoadDefaults();
    }
    form.LoadMainValues(map);
    advanced.Load(map);
    proxy.Load(map, services.protector);
  }
  DsnValueSet values = from_attributes;
  auto name = RunDsnDialog(form, values, services.protector);
  if (!name.ok()) {
    TW_LOG(ERROR) << "ConfigDSN::RunDsnDialog:: " << name.record()->message;
    return std::nullopt;
  }
  if (stored != nullptr) values.DSN = from_attributes.DSN;
  return values;
}

bool AddWithWindow(const char* driver, const DsnValueSet& from_attributes,
                   const ConfigDsnServices& services) {
  auto values = RunWindow(from_attributes, nullptr, services);
  if (!values) return false;
  if (!SetupValues().main.closed_by_ok || values->DSN.empty()) {
    TW_LOG(INFO) << "ConfigDSN:: the setup window was closed without a name";
    return false;
  }
  return AddDataSource(driver, *values, services);
}

bool ConfigureWithWindow(const DsnValueSet& from_attributes,
                         const ConfigDsnServices& services) {
  auto stored = ReadStoredSection(services.registry, from_attributes.DSN);
  if (!stored) {
    return RefuseUnreadable(services.installer, from_attributes.DSN);
  }
  auto values = RunWindow(from_attributes, &*stored, services);
  if (!values) return false;
  const DsnKeyMap map = BuildDsnKeyMap(*values);
  StatusRecord check = CheckIniText(values->DSN, map);
  if (!check.IsEmpty()) return RefuseText(services.installer, check);
  StatusRecord logging = SaveDriverSection(
      services.installer, services.locations, BuildLoggingKeyMap(*values));
  if (!logging.IsEmpty()) {
    TW_LOG(WARNING) << "ConfigDSN::SaveDriverSection:: " << logging.message;
  }
  return WriteValues(services.installer, values->DSN, map);
}

}  // namespace

bool ConfigureDataSource(widgets::HWND parent, unsigned short request,
                         const char* driver, const char* attributes,
                         const ConfigDsnServices& services) {
  // One request at a time per process: the setup values are process-wide.
  std::lock_guard<std::mutex> lock(SetupWindowMutex());
  OdbcInstaller& installer = services.installer;
  if (driver == nullptr) {
    return Refuse(installer, ODBC_ERROR_INVALID_NAME,
                  "No driver description was given");
  }
  if (request != kAddDsn && request != kConfigDsn && request != kRemoveDsn) {
    return Refuse(installer, ODBC_ERROR_INVALID_REQUEST_TYPE,
                  "Request " + std::to_string(request) +
                      " is not supported: the driver adds, configures and "
                      "removes user data sources only");
  }
  auto mode = installer.GetConfigMode();
  if (mode && *mode == kSystemDsnMode) {
    return Refuse(installer, ODBC_ERROR_REQUEST_FAILED,
                  "System data sources are not supported: the driver "
                  "protects stored passwords per user");
  }
  auto parsed =
      ParseConnectionString(AttributesToConnectionString(attributes));
  if (!parsed.ok()) {
    return Refuse(installer, ODBC_ERROR_INVALID_KEYWORD_VALUE,
                  "The attribute list cannot be read: " +
                      parsed.record()->message);
  }
  const DsnKeyMap attribute_map(parsed->begin(), parsed->end());
  if (request == kRemoveDsn) {
    const std::string dsn =
        GetValueOrDefault(attribute_map, "DSN", kDefaultDsnName);
    if (!installer.RemoveDSNFromIni(dsn)) {
      return Refuse(installer, ODBC_ERROR_REMOVE_DSN_FAILED,
                    "The data source " + dsn + " could not be removed");
    }
    return true;
  }
  auto values = ReadDsnValueSet(attribute_map, services.protector);
  if (!values.ok()) {
    const StatusRecord& record = *values.record();
    return Refuse(installer,
                  record.sql_state == odbc_internal::SqlStateHY024()
                      ? ODBC_ERROR_INVALID_KEYWORD_VALUE
                      : ODBC_ERROR_GENERAL_ERR,
                  record.message);
  }
  // Without a display a window counts as none.
  if (parent != nullptr && widgets::HasDisplay()) {
    ResetSetupValues();
    const bool done = request == kAddDsn
                          ? AddWithWindow(driver, *values, services)
                          : ConfigureWithWindow(*values, services);
    ResetSetupValues();  // wipes the typed password
    return done;
  }
  return request == kAddDsn ? AddDataSource(driver, *values, services)
                            : ConfigureExisting(attribute_map, *values, services);
}

int ConfigDSNInternal(HWND parent, WORD request, LPCSTR driver,
                      LPCSTR attributes) {
  static const UserDataProtector* protector = new UserDataProtector();
  ConfigDsnServices services{SystemOdbcInstaller(), DefaultRegistryReader(),
                             LocateIniFilesFromEnvironment(), *protector};
  return ConfigureDataSource(static_cast<widgets::HWND>(parent), request,
                             driver, attributes, services)
             ? 1
             : 0;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
