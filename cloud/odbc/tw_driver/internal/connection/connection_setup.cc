// ConnectionHandle::SetUp: the merged connection keys to the settings.
#include <cstdint>
#include <limits>
#include <string>

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/connection/setting_values.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/query_properties.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

constexpr char kDefaultSubjectTokenType[] =
    "urn:ietf:params:oauth:token-type:id_token";
constexpr char kDefaultLargeResultsDatasetId[] = "_twodbc_temp_tables";

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// The numeric keys: what each takes and its default.
constexpr IntegerSetting kRowsFetchedPerBlock{"RowsFetchedPerBlock", 1,
                                              kUint32Max, 100000};
constexpr IntegerSetting kDefaultStringColumnLength{
    "DefaultStringColumnLength", 1, kUint32Max, 16384};
constexpr IntegerSetting kMaximumBytesBilled{"MaximumBytesBilled", 0,
                                             kInt64Max, 0};
constexpr IntegerSetting kMaxThreads{"MaxThreads", 1, kInt32Max, 8};
constexpr IntegerSetting kMaxRetries{"MaxRetries", 0, kInt32Max, 6};
// The fewest rows a result read through the storage read service has.
constexpr IntegerSetting kLargeResultsMinRows{"LargeResultsMinRows", 1,
                                              kInt64Max, 100000};
constexpr IntegerSetting kTempTableExpiration{
    "LargeResultsTempTableExpirationTime", 1, kInt64Max, 3600000};
constexpr IntegerSetting kProxyPort{"ProxyPort", 1, 65535, 0};
// Kilobytes per log file and the number of files.
constexpr IntegerSetting kLogFileSize{"LogFileSize", 1, kInt32Max, 2000};
constexpr IntegerSetting kLogFileCount{"LogFileCount", 1, kInt32Max, 50};

// Checks the logging keys that are given. They reach the process-wide
// logging options before the set-up runs (a value there that is no number
// is left out); the connect refuses what cannot be used all the same. They
// are not added to the map: there a key that is present, even empty, names
// a logging change.
void CheckLoggingKeys(const ConnectionKeyMap& keys, SettingReader& read) {
  if (keys.count("LOGLEVEL") != 0) {
    read.Choice("LogLevel",
                {{0, "off"},
                 {1, "errors"},
                 {2, "warnings and errors"},
                 {3, "everything"}},
                0);
  }
  if (keys.count("LOGFILESIZE") != 0) read.Integer(kLogFileSize);
  if (keys.count("LOGFILECOUNT") != 0) read.Integer(kLogFileCount);
}

}  // namespace

std::string ConnectionHandle::QueryProject() const {
  if (!dsn_configuration.Catalog.empty()) return dsn_configuration.Catalog;
  auto current = string_attributes.find(SQL_ATTR_CURRENT_CATALOG);
  return current == string_attributes.end() ? std::string() : current->second;
}

void ConnectionHandle::SetUp(ConnectionKeyMap& keys,
                             const std::string& dsn_name) {
  TW_LOG(INFO) << "ConnectionHandle::SetUp:: Setting up connection handle "
                  "from DSN configuration for DSN: "
               << dsn_name;
  DsnConfiguration& c = dsn_configuration;
  // Every read leaves its key in the map. Numbers, choices and booleans
  // that cannot be used are refused by the next connect (`setup_refusal`).
  SettingReader read(keys);
  c.Description = keys["DESCRIPTION"];
  c.Driver = keys["DRIVER"];
  c.Catalog = keys["CATALOG"];
  c.QuotaProjectId = keys["QUOTAPROJECTID"];
  c.DefaultDataset = keys["DEFAULTDATASET"];

  // Keys read only when given keep an earlier connect's value otherwise.
  if (!read.Text("FilterTablesOnDefaultDataset").empty()) {
    c.FilterTablesOnDefaultDataset =
        read.Boolean("FilterTablesOnDefaultDataset", false);
  }
  c.ListProjectsParent = keys["LISTPROJECTSPARENT"];
  c.DsnName = dsn_name;
  c.KeyFilePath = keys["KEYFILEPATH"];
  c.OAuthMechanism = keys["OAUTHMECHANISM"];
  read.Choice("OAuthMechanism",
              {{0, "service account key file"},
               {1, "user account"},
               {3, "application default credentials"},
               {4, "external account"}},
              0);
  c.Email = keys["EMAIL"];
  c.RefreshToken = keys["REFRESHTOKEN"];
  c.UseLegacySql =
      read.Choice("SQLDialect", {{0, "LegacySQL"}, {1, "KorvelSQL"}}, 1) == 0;
  c.EnableSession = read.Boolean("EnableSession", false);

  if (!read.Text(kRowsFetchedPerBlock.key).empty()) {
    c.RowsFetchedPerBlock =
        static_cast<std::uint32_t>(read.Integer(kRowsFetchedPerBlock));
  }
  c.IgnoreTransactions = read.Boolean("IgnoreTransactions", false);
  if (!read.Text(kDefaultStringColumnLength.key).empty()) {
    c.DefaultStringColumnLength =
        static_cast<std::uint32_t>(read.Integer(kDefaultStringColumnLength));
  }
  if (!read.Text(kMaximumBytesBilled.key).empty()) {
    c.MaximumBytesBilled = read.Integer(kMaximumBytesBilled);
  }
  if (!read.Text("UseQueryCache").empty()) {
    c.UseQueryCache = read.Boolean("UseQueryCache", true);
  }
  const std::string& properties_text = read.Text("QueryProperties");
  auto properties = ParseQueryProperties(properties_text);
  if (properties.ok()) {
    c.QueryProperties = *properties;
  } else {
    read.Refuse(SettingRefusal(
        "QueryProperties", properties_text,
        "name=value pairs separated by commas (" +
            properties.record_or_success().message + ")"));
  }

  c.MaxThreads = static_cast<std::int32_t>(read.Integer(kMaxThreads));
  c.MaxRetries = static_cast<std::int32_t>(read.Integer(kMaxRetries));
  CheckLoggingKeys(keys, read);

  c.TrustedCerts = keys["TRUSTEDCERTS"];
  c.UseSystemTrustStore = false;
  // Looked up without leaving the key in the map.
  if (keys.count("USESYSTEMTRUSTSTORE") != 0) {
    c.UseSystemTrustStore = read.Boolean("UseSystemTrustStore", false);
  }

  c.KMSKeyName = keys["KMSKEYNAME"];
  c.SessionLocation = keys["SESSIONLOCATION"];
  c.AdditionalProjects = keys["ADDITIONALPROJECTS"];
  c.AllowedProjects = keys["ALLOWEDPROJECTS"];
  c.PrivateEndpointLinkUris = keys["PRIVATEENDPOINTLINKURIS"];
  c.EnableKIR = read.Boolean("EnableKIR", false);
  c.UniverseDomain = keys["UNIVERSEDOMAIN"];
  c.JobCreationMode = read.Boolean("JobCreationMode", false);

  // An application's own catalog, or the one of an earlier connect of this
  // handle, is kept.
  string_attributes.emplace(SQL_ATTR_CURRENT_CATALOG, c.Catalog);

  c.ServiceAccountImpersonationEmail = keys["SERVICEACCOUNTIMPERSONATIONEMAIL"];
  c.PartnerToken = keys["PARTNERTOKEN"];
  c.UseDefaultLargeResultsDataset =
      read.Boolean("UseDefaultLargeResultsDataset", true);
  c.LargeResultsDatasetId = keys["LARGERESULTSDATASETID"];
  if (c.LargeResultsDatasetId.empty()) {
    c.LargeResultsDatasetId = kDefaultLargeResultsDatasetId;
  }
  c.AllowHtapiForLargeResults =
      read.Boolean("AllowHtapiForLargeResults", false);
  c.LargeResultsMinRows = read.Integer(kLargeResultsMinRows);
  c.LargeResultsTempTableExpirationTime =
      std::to_string(read.Integer(kTempTableExpiration));

  c.Proxy.Host = keys["PROXYHOST"];
  c.Proxy.Port = keys["PROXYPORT"];
  if (!c.Proxy.Port.empty()) read.Integer(kProxyPort);
  c.Proxy.Uid = keys["PROXYUID"];
  c.Proxy.Pwd = keys["PROXYPWD"];
  if (c.Proxy.Pwd.empty()) {
    const std::string& stored = keys["PROXYPWD_ENC"];
    if (!stored.empty()) {
      auto opened = DecryptPassword(stored);
      if (opened.ok()) {
        c.Proxy.Pwd = *opened;
      } else {
        // The stored text stays out of the log.
        TW_LOG(WARNING) << "ConnectionHandle::SetUp:: The stored proxy "
                           "password could not be opened; no proxy password "
                           "is used";
      }
    }
  }

  c.ByoidAudienceUrl = keys["BYOID_AUDIENCEURL"];
  c.ByoidCredentialSource = keys["BYOID_CREDENTIALSOURCE"];
  c.ByoidPoolUserProject = keys["BYOID_POOLUSERPROJECT"];
  c.ByoidSubjectTokenType = keys["BYOID_SUBJECTTOKENTYPE"];
  if (c.ByoidSubjectTokenType.empty()) {
    c.ByoidSubjectTokenType = kDefaultSubjectTokenType;
  }
  c.ByoidTokenUrl = keys["BYOID_TOKENURL"];
  if (c.ByoidTokenUrl.empty()) {
    c.ByoidTokenUrl = ::korvel::cloud::internal::kStsTokenEndpoint;
  }
  setup_refusal = read.refusal();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
