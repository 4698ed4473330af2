/*
 * Keeps one table from each browsable key to the setting it fills, and uses it for both questions
 * about a sent attribute: whether the key is known, and whether its setting already has a value.
 * The prompt is built from the same connection settings, so both functions depend on the caller
 * having applied the earlier steps to the connection.
 */
#include "cloud/odbc/tw_driver/internal/connection/browse_connect_checks.h"

#include <functional>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

using SettingReader = std::function<std::string(const DsnConfiguration&)>;

// The browsable keys and the setting each one fills.
const std::map<std::string, SettingReader>& BrowsableKeys() {
  // Built on first use and deliberately not deleted, so the returned reference stays valid even
  // while the process exits.
  static const auto* const keys = new std::map<std::string, SettingReader>{
      {"DRIVER", [](const DsnConfiguration& c) { return c.Driver; }},
      {"CATALOG", [](const DsnConfiguration& c) { return c.Catalog; }},
      {"DSN", [](const DsnConfiguration& c) { return c.DsnName; }},
      {"KEYFILEPATH", [](const DsnConfiguration& c) { return c.KeyFilePath; }},
      {"OAUTHMECHANISM",
       [](const DsnConfiguration& c) { return c.OAuthMechanism; }},
      {"DEFAULTDATASET",
       [](const DsnConfiguration& c) { return c.DefaultDataset; }},
      {"FILTERTABLESONDEFAULTDATASET",
       [](const DsnConfiguration& c) {
         // Callers look just at whether the text is empty, so a flag that is off counts as not yet
         // set.
         return std::string(c.FilterTablesOnDefaultDataset ? "1" : "");
       }},
      {"QUOTAPROJECTID",
       [](const DsnConfiguration& c) { return c.QuotaProjectId; }},
  };
  return *keys;
}

}  // namespace

StatusRecord ValidateAllowedAttributes(
    const ConnectionHandle& connection,
    const std::map<std::string, std::string>& attributes) {
  const DsnConfiguration settings = connection.GetDsnConfiguration();
  for (const auto& attribute : attributes) {
    const std::string& key = attribute.first;
    auto browsable = BrowsableKeys().find(key);
    if (browsable == BrowsableKeys().end()) {
      TW_LOG(ERROR) << "ValidateAllowedAttributes:: Non-requested connection "
                       "attribute '"
                    << key << "' in ConnectionString.";
      return StatusRecord(
          odbc_internal::SqlStateHY000(),
          absl::StrCat("Connection Error: Non Requested connection attribute '",
                       key, "' in ConnectionString"));
    }
    // The value sent plays no part: once Catalog is "p", a second CATALOG is refused even if it is
    // "p" again.
    if (!browsable->second(settings).empty()) {
      TW_LOG(ERROR) << "ValidateAllowedAttributes:: Connection Attribute '"
                    << key << "' already found!";
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          absl::StrCat("Connection Error: Connection Attribute '",
                                       key, "' already found!"));
    }
  }
  return StatusRecord();
}

odbc_internal::StatusRecordOr<std::string> BuildBrowseConnectPrompt(
    const ConnectionHandle& connection) {
  const DsnConfiguration settings = connection.GetDsnConfiguration();
  std::string prompt;
  if (settings.Catalog.empty()) prompt += "Catalog:Catalog=?;";
  // The key file is asked for only after a mechanism is known. With catalog "p", mechanism "0" and
  // no key file, the prompt is "KeyFilePath:KeyFilePath=?;".
  if (settings.OAuthMechanism.empty()) {
    prompt += "OAuthMechanism:OAuthMechanism=?;";
  } else if (settings.KeyFilePath.empty()) {
    prompt += "KeyFilePath:KeyFilePath=?;";
  }
  // The empty record makes the result not ok(), which the browse worker takes as the signal to
  // connect.
  if (prompt.empty()) return StatusRecord();
  return prompt;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
