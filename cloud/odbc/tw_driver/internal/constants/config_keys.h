// Names of the driver's settings and the defaults applied when a setting is
// absent.
//
// Data-source settings are stored in the data source's section and written by
// the setup windows in the mixed-case form (`kKeyFilePath`); the connection
// set-up upper-cases the keys of a parsed connection string and looks up the
// upper-case form (`kKeyFilePathUpper`). Keys without an upper-case constant
// are not read by the connection set-up. Logging settings live in the
// driver's own section ("Driver").
//
// Everything here is a compile-time constant, so it is usable from any
// static initialiser and from any thread.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CONFIG_KEYS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CONFIG_KEYS_H_

#include <array>

#include "absl/strings/string_view.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/odbc/tw_driver/internal/constants/subject_token_types.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Data-source keys, in declaration order.
inline constexpr absl::string_view kDsn = "DSN";
inline constexpr absl::string_view kKeyFilePath = "KeyFilePath";
inline constexpr absl::string_view kKeyFilePathUpper = "KEYFILEPATH";
inline constexpr absl::string_view kOAuthMechanism = "OAuthMechanism";
inline constexpr absl::string_view kOAuthMechanismUpper = "OAUTHMECHANISM";
inline constexpr absl::string_view kCatalog = "Catalog";
inline constexpr absl::string_view kCatalogUpper = "CATALOG";
inline constexpr absl::string_view kDefaultDataset = "DefaultDataset";
inline constexpr absl::string_view kDefaultDatasetUpper = "DEFAULTDATASET";
inline constexpr absl::string_view kEncryptData = "EncryptData";
inline constexpr absl::string_view kTrustedCerts = "TrustedCerts";
inline constexpr absl::string_view kTrustedCertsUpper = "TRUSTEDCERTS";
inline constexpr absl::string_view kUseSystemTrustStore = "UseSystemTrustStore";
inline constexpr absl::string_view kUseSystemTrustStoreUpper =
    "USESYSTEMTRUSTSTORE";
inline constexpr absl::string_view kMinTls = "Min_TLS";
inline constexpr absl::string_view kDescription = "Description";
inline constexpr absl::string_view kDescriptionUpper = "DESCRIPTION";
inline constexpr absl::string_view kSqlDialect = "SQLDialect";
inline constexpr absl::string_view kSqlDialectUpper = "SQLDIALECT";
inline constexpr absl::string_view kLargeResultsDatasetId =
    "LargeResultsDatasetId";
inline constexpr absl::string_view kLargeResultsDatasetIdUpper =
    "LARGERESULTSDATASETID";
inline constexpr absl::string_view kKmsKeyName = "KMSKeyName";
inline constexpr absl::string_view kKmsKeyNameUpper = "KMSKEYNAME";
inline constexpr absl::string_view kRowsFetchedPerBlock = "RowsFetchedPerBlock";
inline constexpr absl::string_view kRowsFetchedPerBlockUpper =
    "ROWSFETCHEDPERBLOCK";
inline constexpr absl::string_view kDefaultStringColumnLength =
    "DefaultStringColumnLength";
inline constexpr absl::string_view kDefaultStringColumnLengthUpper =
    "DEFAULTSTRINGCOLUMNLENGTH";
inline constexpr absl::string_view kLargeResultsTempTableExpirationTime =
    "LargeResultsTempTableExpirationTime";
inline constexpr absl::string_view kLargeResultsTempTableExpirationTimeUpper =
    "LARGERESULTSTEMPTABLEEXPIRATIONTIME";
inline constexpr absl::string_view kSessionLocation = "SessionLocation";
inline constexpr absl::string_view kSessionLocationUpper = "SESSIONLOCATION";
inline constexpr absl::string_view kAdditionalProjects = "AdditionalProjects";
inline constexpr absl::string_view kAdditionalProjectsUpper =
    "ADDITIONALPROJECTS";
inline constexpr absl::string_view kAllowedProjects = "AllowedProjects";
inline constexpr absl::string_view kAllowedProjectsUpper = "ALLOWEDPROJECTS";
inline constexpr absl::string_view kQueryProperties = "QueryProperties";
inline constexpr absl::string_view kQueryPropertiesUpper = "QUERYPROPERTIES";
inline constexpr absl::string_view kMaxThreads = "MaxThreads";
inline constexpr absl::string_view kMaxThreadsUpper = "MAXTHREADS";
inline constexpr absl::string_view kMaxRetries = "MaxRetries";
inline constexpr absl::string_view kMaxRetriesUpper = "MAXRETRIES";
inline constexpr absl::string_view kUseWVarChar = "UseWVarChar";
inline constexpr absl::string_view kEnableSession = "EnableSession";
inline constexpr absl::string_view kEnableSessionUpper = "ENABLESESSION";
inline constexpr absl::string_view kLargeResultsMinRows = "LargeResultsMinRows";
inline constexpr absl::string_view kLargeResultsMinRowsUpper = "LARGERESULTSMINROWS";
inline constexpr absl::string_view kAllowHtapiForLargeResults =
    "AllowHtapiForLargeResults";
inline constexpr absl::string_view kAllowHtapiForLargeResultsUpper =
    "ALLOWHTAPIFORLARGERESULTS";
inline constexpr absl::string_view kAllowLargeResults = "AllowLargeResults";
inline constexpr absl::string_view kEncryptionType = "EncryptionType";
inline constexpr absl::string_view kUseDefaultLargeResultsDataset =
    "UseDefaultLargeResultsDataset";
inline constexpr absl::string_view kUseDefaultLargeResultsDatasetUpper =
    "USEDEFAULTLARGERESULTSDATASET";
inline constexpr absl::string_view kProxyEnable = "ProxyEnable";
inline constexpr absl::string_view kProxyHost = "ProxyHost";
inline constexpr absl::string_view kProxyHostUpper = "PROXYHOST";
inline constexpr absl::string_view kProxyPort = "ProxyPort";
inline constexpr absl::string_view kProxyPortUpper = "PROXYPORT";
inline constexpr absl::string_view kProxyUid = "ProxyUid";
inline constexpr absl::string_view kProxyUidUpper = "PROXYUID";
// The plain proxy password: accepted in a connection string, never stored.
inline constexpr absl::string_view kProxyPwd = "ProxyPwd";
inline constexpr absl::string_view kProxyPwdUpper = "PROXYPWD";
// The protected form of the proxy password, the only form that is stored.
inline constexpr absl::string_view kProxyPwdEnc = "ProxyPwd_Enc";
inline constexpr absl::string_view kProxyPwdEncUpper = "PROXYPWD_ENC";
inline constexpr absl::string_view kPrivateEndpointLinkUris =
    "PrivateEndpointLinkUris";
inline constexpr absl::string_view kPrivateEndpointLinkUrisUpper =
    "PRIVATEENDPOINTLINKURIS";
inline constexpr absl::string_view kEnableKir = "EnableKIR";
inline constexpr absl::string_view kEnableKirUpper = "ENABLEKIR";
inline constexpr absl::string_view kUniverseDomain = "UniverseDomain";
inline constexpr absl::string_view kUniverseDomainUpper = "UNIVERSEDOMAIN";
inline constexpr absl::string_view kMaximumBytesBilled = "MaximumBytesBilled";
inline constexpr absl::string_view kMaximumBytesBilledUpper =
    "MAXIMUMBYTESBILLED";

// One data-source key: its stored (mixed-case) name, the upper-case name the
// connection set-up reads (empty when it does not read the key) and whether
// the DSN setup may write it to the data source's section.
struct DataSourceKey {
  absl::string_view key;
  absl::string_view upper_key;
  bool stored;
};

inline constexpr std::array<DataSourceKey, 39> kDataSourceKeys = {{
    {kDsn, {}, true},
    {kKeyFilePath, kKeyFilePathUpper, true},
    {kOAuthMechanism, kOAuthMechanismUpper, true},
    {kCatalog, kCatalogUpper, true},
    {kDefaultDataset, kDefaultDatasetUpper, true},
    {kEncryptData, {}, true},
    {kTrustedCerts, kTrustedCertsUpper, true},
    {kUseSystemTrustStore, kUseSystemTrustStoreUpper, true},
    {kMinTls, {}, true},
    {kDescription, kDescriptionUpper, true},
    {kSqlDialect, kSqlDialectUpper, true},
    {kLargeResultsDatasetId, kLargeResultsDatasetIdUpper, true},
    {kKmsKeyName, kKmsKeyNameUpper, true},
    {kRowsFetchedPerBlock, kRowsFetchedPerBlockUpper, true},
    {kDefaultStringColumnLength, kDefaultStringColumnLengthUpper, true},
    {kLargeResultsTempTableExpirationTime,
     kLargeResultsTempTableExpirationTimeUpper, true},
    {kSessionLocation, kSessionLocationUpper, true},
    {kAdditionalProjects, kAdditionalProjectsUpper, true},
    {kAllowedProjects, kAllowedProjectsUpper, true},
    {kQueryProperties, kQueryPropertiesUpper, true},
    {kMaxThreads, kMaxThreadsUpper, true},
    {kMaxRetries, kMaxRetriesUpper, true},
    {kUseWVarChar, {}, true},
    {kEnableSession, kEnableSessionUpper, true},
    {kAllowHtapiForLargeResults, kAllowHtapiForLargeResultsUpper, true},
    {kLargeResultsMinRows, kLargeResultsMinRowsUpper, true},
    {kAllowLargeResults, {}, true},
    {kEncryptionType, {}, true},
    {kUseDefaultLargeResultsDataset, kUseDefaultLargeResultsDatasetUpper, true},
    {kProxyEnable, {}, true},
    {kProxyHost, kProxyHostUpper, true},
    {kProxyPort, kProxyPortUpper, true},
    {kProxyUid, kProxyUidUpper, true},
    {kProxyPwd, kProxyPwdUpper, false},
    {kProxyPwdEnc, kProxyPwdEncUpper, true},
    {kPrivateEndpointLinkUris, kPrivateEndpointLinkUrisUpper, true},
    {kEnableKir, kEnableKirUpper, true},
    {kUniverseDomain, kUniverseDomainUpper, true},
    {kMaximumBytesBilled, kMaximumBytesBilledUpper, true},
}};

// Keys that only the connection set-up reads, and only in upper case.
inline constexpr absl::string_view kDriverUpper = "DRIVER";
inline constexpr absl::string_view kQuotaProjectIdUpper = "QUOTAPROJECTID";
inline constexpr absl::string_view kFilterTablesOnDefaultDatasetUpper =
    "FILTERTABLESONDEFAULTDATASET";
inline constexpr absl::string_view kListProjectsParentUpper =
    "LISTPROJECTSPARENT";
inline constexpr absl::string_view kEmailUpper = "EMAIL";
inline constexpr absl::string_view kRefreshTokenUpper = "REFRESHTOKEN";
inline constexpr absl::string_view kIgnoreTransactionsUpper =
    "IGNORETRANSACTIONS";
inline constexpr absl::string_view kUseQueryCacheUpper = "USEQUERYCACHE";
inline constexpr absl::string_view kJobCreationModeUpper = "JOBCREATIONMODE";
inline constexpr absl::string_view kServiceAccountImpersonationEmailUpper =
    "SERVICEACCOUNTIMPERSONATIONEMAIL";
inline constexpr absl::string_view kPartnerTokenUpper = "PARTNERTOKEN";
inline constexpr absl::string_view kByoidAudienceUrlUpper = "BYOID_AUDIENCEURL";
inline constexpr absl::string_view kByoidCredentialSourceUpper =
    "BYOID_CREDENTIALSOURCE";
inline constexpr absl::string_view kByoidPoolUserProjectUpper =
    "BYOID_POOLUSERPROJECT";
inline constexpr absl::string_view kByoidSubjectTokenTypeUpper =
    "BYOID_SUBJECTTOKENTYPE";
inline constexpr absl::string_view kByoidTokenUrlUpper = "BYOID_TOKENURL";

inline constexpr std::array<absl::string_view, 16> kConnectionOnlyKeys = {{
    kDriverUpper,
    kQuotaProjectIdUpper,
    kFilterTablesOnDefaultDatasetUpper,
    kListProjectsParentUpper,
    kEmailUpper,
    kRefreshTokenUpper,
    kIgnoreTransactionsUpper,
    kUseQueryCacheUpper,
    kJobCreationModeUpper,
    kServiceAccountImpersonationEmailUpper,
    kPartnerTokenUpper,
    kByoidAudienceUrlUpper,
    kByoidCredentialSourceUpper,
    kByoidPoolUserProjectUpper,
    kByoidSubjectTokenTypeUpper,
    kByoidTokenUrlUpper,
}};

// Logging keys of the driver's own section. `kMaxThreads` is shared with the
// data-source keys.
inline constexpr absl::string_view kLogLevel = "LogLevel";
inline constexpr absl::string_view kLogLevelUpper = "LOGLEVEL";
inline constexpr absl::string_view kLogPath = "LogPath";
inline constexpr absl::string_view kLogPathUpper = "LOGPATH";
inline constexpr absl::string_view kLogFileCount = "LogFileCount";
inline constexpr absl::string_view kLogFileCountUpper = "LOGFILECOUNT";
inline constexpr absl::string_view kLogFileSize = "LogFileSize";
inline constexpr absl::string_view kLogFileSizeUpper = "LOGFILESIZE";

// The section of the driver's own key that holds the logging keys.
inline constexpr absl::string_view kDriverSection = "Driver";

// The driver's own key, each separator written as two backslash characters
// exactly as it is stored.
inline constexpr absl::string_view kDriverRegistryKey =
    "SOFTWARE\\\\WOW6432Node\\\\Korvel\\\\ODBC Driver for Tarnwell";

// Log files are named <LogPath>/<stem>_<number>.log.
inline constexpr absl::string_view kLogFileStem = "odbcdriverfortarnwell";

// Level names shown by the logging window, indexed by the stored level
// ("0" to "3").
inline constexpr std::array<absl::string_view, 4> kLogLevelNames = {{
    "LOG_OFF",
    "LOG_ERROR",
    "LOG_WARNING",
    "LOG_INFO",
}};

// Defaults of the logging keys (DSN setup and logging window).
inline constexpr absl::string_view kLogLevelDefault = "0";
inline constexpr absl::string_view kLogFileCountDefault = "50";
inline constexpr absl::string_view kLogFileSizeDefault = "2000";
inline constexpr absl::string_view kMaxThreadsDefault = "8";

// Defaults shared by the DSN setup, the setup windows and, where noted, the
// connection set-up.
inline constexpr absl::string_view kDsnDefault = "Default DSN";
inline constexpr absl::string_view kRowsFetchedPerBlockDefault = "100000";
inline constexpr absl::string_view kDefaultStringColumnLengthDefault = "16384";
// Also applied by the connection set-up to an empty value.
inline constexpr absl::string_view kLargeResultsTempTableExpirationTimeDefault =
    "3600000";
inline constexpr absl::string_view kMaxRetriesDefault = "6";

// The large-results dataset has two distinct defaults: the one the DSN setup
// stores for a new data source, and the one the connection set-up applies to
// an empty value.
inline constexpr absl::string_view kLargeResultsDatasetIdDsnSetupDefault =
    "_odbc_temp_tables";
inline constexpr absl::string_view kLargeResultsDatasetIdConnectionDefault =
    "_twodbc_temp_tables";

// Values the setup windows start a new data source with.
inline constexpr absl::string_view kOAuthMechanismSetupDefault =
    "Service Authentication";
inline constexpr absl::string_view kEncryptDataSetupDefault =
    "For Current User Only";
inline constexpr absl::string_view kMinTlsSetupDefault = "1.2";
inline constexpr absl::string_view kSqlDialectSetupDefault = "KorvelSQL";
inline constexpr absl::string_view kEncryptionTypeSetupDefault =
    "Korvel-managed encryption key";

// The subject-token type an external account uses when
// BYOID_SUBJECTTOKENTYPE is empty (the id-token type).
inline constexpr absl::string_view kByoidSubjectTokenTypeDefault =
    kIdTokenSubjectTokenType;

// The token-exchange endpoint an external account uses when BYOID_TOKENURL
// is empty (the platform's security token service); a non-empty
// BYOID_TOKENURL always replaces it.
inline constexpr absl::string_view kByoidTokenUrlDefault(
    ::korvel::cloud::internal::kStsTokenEndpoint,
    sizeof(::korvel::cloud::internal::kStsTokenEndpoint) - 1);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_CONFIG_KEYS_H_
