// The values data-source setup works on, and the key maps it writes.
//
// A data source is a section of "ODBC.INI" with 37 string values; the
// driver-wide logging settings (four more) live in the driver's own
// section. `DsnValueSet` holds all 41 texts plus the data-source name's;
// it is read once from a ConfigDSN attribute list (defaults, the three
// mapped keys, the proxy password protected) and turned into the two
// ordered key maps that are written. Every value is text, numbers
// included; only the three mapped keys are checked.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DSN_KEY_MAPS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DSN_KEY_MAPS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Keys in plain byte order: the order in which they are written.
using DsnKeyMap = std::map<std::string, std::string>;

inline constexpr char kDefaultDsnName[] = "Default DSN";

struct DsnValueSet {
  std::string DSN;
  // The 37 data-source values, in key order.
  std::string AdditionalProjects;
  std::string AllowHtapiForLargeResults;
  std::string AllowLargeResults;
  std::string AllowedProjects;
  std::string Catalog;
  std::string DefaultDataset;
  std::string DefaultStringColumnLength;
  std::string Description;
  std::string EnableKIR;
  std::string EnableSession;
  std::string EncryptData;
  std::string EncryptionType;
  std::string KMSKeyName;
  std::string KeyFilePath;
  std::string LargeResultsDatasetId;
  std::string LargeResultsMinRows;
  std::string LargeResultsTempTableExpirationTime;
  std::string MaxRetries;
  std::string MaxThreads;
  std::string MaximumBytesBilled;
  std::string Min_TLS;
  std::string OAuthMechanism;
  std::string PrivateEndpointLinkUris;
  std::string ProxyEnable;
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyPwd;      // always written empty
  std::string ProxyPwd_Enc;  // the protected form only
  std::string ProxyUid;
  std::string QueryProperties;
  std::string RowsFetchedPerBlock;
  std::string SQLDialect;
  std::string SessionLocation;
  std::string TrustedCerts;
  std::string UniverseDomain;
  std::string UseDefaultLargeResultsDataset;
  std::string UseSystemTrustStore;
  // The four logging values.
  std::string LogFileCount;
  std::string LogFileSize;
  std::string LogLevel;
  std::string LogPath;
};

// The 37 data-source keys and the four logging keys, in write order.
const std::vector<std::string>& DsnKeyNames();
const std::vector<std::string>& LoggingKeyNames();

// The first entry whose key has the wanted length and equals it ignoring
// ASCII case; its value when non-empty, else `default_value`.
std::string GetValueOrDefault(const DsnKeyMap& map, absl::string_view key,
                              absl::string_view default_value);

// The stored number of a mapped key: a valid number as itself, a display
// name (exact, case-sensitive) as its number, nothing for any other text.
// Mechanisms 0, 1, 3, 4 ("Service Authentication", "Application Default
// Credentials", "External Account Authentication"); dialects 0, 1
// ("LegacySQL", "KorvelSQL"); log levels 0 to 3 ("LOG_OFF", "LOG_ERROR",
// "LOG_WARNING", "LOG_INFO").
std::optional<std::string> MapOAuthMechanismName(absl::string_view value);
std::optional<std::string> MapSqlDialectName(absl::string_view value);
std::optional<std::string> MapLogLevelName(absl::string_view value);

// The installer's attribute list (NUL-terminated "key=value" items ending
// with an empty one) as a connection string: each item followed by ";",
// one more ";" at the end; values quoted as output connection strings
// quote them, so parsing gives each back whole. Null gives "".
std::string AttributesToConnectionString(const char* attributes);

// Every value from the attribute map with its default, the mapped keys
// through their mappings, `ProxyPwd_Enc` protected from the attribute
// `ProxyPwd_Enc`, else `ProxyPwd`, else the empty text, and `ProxyPwd`
// empty. A mapped key given a value that is neither a valid number nor a
// display name is "HY024" with a message naming the key; a protection
// failure is its own record; neither gives a value set.
odbc_internal::StatusRecordOr<DsnValueSet> ReadDsnValueSet(
    const DsnKeyMap& attributes,
    const UserDataProtector& protector = UserDataProtector());

DsnKeyMap BuildDsnKeyMap(const DsnValueSet& values);
DsnKeyMap BuildLoggingKeyMap(const DsnValueSet& values);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DSN_KEY_MAPS_H_
