// The values the setup option windows edit.
//
// They outlive the windows: the windows are opened and closed while the
// setup dialog runs, and the values are read after it ends. There is one
// set per process, used on the dialog's thread only (one setup dialog runs
// at a time); tests reset it.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_SETUP_VALUES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_SETUP_VALUES_H_

#include <mutex>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct LoggingOptionValues {
  std::string edit_level_name = "LOG_OFF";  // shown and chosen
  std::string edit_log_path;
  std::string level_name = "LOG_OFF";  // confirmed, read back
  std::string log_path;
  std::string log_file_count = "50";
  std::string log_file_size = "2000";
  DsnKeyMap driver_section;  // as last loaded
};

struct ProxyOptionValues {
  std::string proxy_enable = "0";
  std::string proxy_host;
  std::string proxy_port;
  std::string proxy_uid;
  std::string proxy_password;  // plain, in memory only
  // A stored protected password that could not be opened here: kept as it
  // is, to be stored again, until a password is typed or the proxy is
  // switched off.
  std::string kept_password_enc;
  std::string saved_proxy_enable = "0";
  std::string saved_proxy_host;
  std::string saved_proxy_port;
  std::string saved_proxy_uid;
  std::string saved_proxy_password;
  std::string saved_kept_password_enc;
};

// The 22 advanced values, named by their keys; `SQLDialect` holds the
// dialect's name ("KorvelSQL", "LegacySQL" or empty).
struct AdvancedOptionValues {
  std::string SQLDialect;
  std::string LargeResultsDatasetId;
  std::string LargeResultsTempTableExpirationTime;
  std::string LargeResultsMinRows;
  std::string KMSKeyName;
  std::string RowsFetchedPerBlock;
  std::string DefaultStringColumnLength;
  std::string MaxThreads;
  std::string MaxRetries;
  std::string SessionLocation;
  std::string AdditionalProjects;
  std::string QueryProperties;
  std::string EnableSession;
  std::string AllowHtapiForLargeResults;
  std::string AllowLargeResults;
  std::string UseDefaultLargeResultsDataset;
  std::string EncryptionType;
  std::string PrivateEndpointLinkUris;
  std::string EnableKIR;
  std::string UniverseDomain;
  std::string MaximumBytesBilled;
  std::string AllowedProjects;
};

// The main setup window's ten values, the data-source key map it was
// loaded from (Cancel reloads the option windows from it), and whether OK
// closed it last.
struct MainWindowValues {
  std::string dsn;
  std::string key_file_path;
  std::string mechanism_name;
  std::string catalog;
  std::string dataset;
  std::string encrypt_data;
  std::string min_tls;
  std::string trusted_certs;
  std::string use_system_trust_store;
  std::string description;
  DsnKeyMap loaded_map;
  bool closed_by_ok = false;
};

struct SetupDialogValues {
  MainWindowValues main;
  LoggingOptionValues logging;
  ProxyOptionValues proxy;
  AdvancedOptionValues advanced;
};

SetupDialogValues& SetupValues();
// Held while a setup window runs: one at a time per process.
std::mutex& SetupWindowMutex();
// Back to a fresh set; the plain passwords are wiped first.
void ResetSetupValues();

// Overwrites the text's bytes, then empties it.
void WipeText(std::string& text);

// The text to store as ProxyPwd_Enc: the kept protected password when
// there is one, else the typed password protected (empty for none).
odbc_internal::StatusRecordOr<std::string> StoredProxyPassword(
    const UserDataProtector& protector = UserDataProtector());

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_SETUP_VALUES_H_
