// The settings a connection was set up with, as one plain record.
//
// `ConnectionHandle::SetUp` fills it from the connection string merged with
// the data source's section, one field per connection key; a fresh record
// holds the value every absent key stands for. Everything else reads a copy
// (`ConnectionHandle::GetDsnConfiguration`); copies are independent. Texts
// are kept as given.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cloud/internal/deployment_constants.h"
#include "cloud/odbc/tw_driver/internal/client_interface/proxy_settings.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct DsnConfiguration {
  std::string Description;     // key DESCRIPTION
  std::string Driver;          // key DRIVER
  std::string Catalog;         // key CATALOG: the default project
  std::string QuotaProjectId;  // key QUOTAPROJECTID
  std::string DefaultDataset;  // key DEFAULTDATASET
  std::string DsnName;         // the data-source name given to set-up
  std::string KeyFilePath;     // key KEYFILEPATH
  std::string OAuthMechanism;  // key OAUTHMECHANISM, as text
  std::string ListProjectsParent;  // key LISTPROJECTSPARENT
  std::string KMSKeyName;          // key KMSKEYNAME
  std::string TrustedCerts;  // key TRUSTEDCERTS: a PEM file of CA roots
  bool UseSystemTrustStore = false;  // key USESYSTEMTRUSTSTORE
  std::string Email;                 // key EMAIL
  std::string RefreshToken;          // key REFRESHTOKEN
  std::int32_t MaxThreads = 8;       // key MAXTHREADS
  std::int32_t MaxRetries = 6;       // key MAXRETRIES
  bool UseLegacySql = false;         // key SQLDIALECT ("0" is legacy)
  bool JobCreationMode = false;      // key JOBCREATIONMODE
  bool EnableSession = false;        // key ENABLESESSION
  bool UseQueryCache = true;         // key USEQUERYCACHE
  // Key FILTERTABLESONDEFAULTDATASET.
  bool FilterTablesOnDefaultDataset = false;
  bool IgnoreTransactions = false;  // key IGNORETRANSACTIONS
  std::string SessionLocation;      // key SESSIONLOCATION
  // Key QUERYPROPERTIES: (name, value) pairs.
  std::vector<std::pair<std::string, std::string>> QueryProperties;
  std::uint32_t RowsFetchedPerBlock = 100000;  // key ROWSFETCHEDPERBLOCK
  // Key DEFAULTSTRINGCOLUMNLENGTH: the length reported for STRING and
  // BYTES result columns.
  std::uint32_t DefaultStringColumnLength = 16384;
  std::int64_t MaximumBytesBilled = 0;  // key MAXIMUMBYTESBILLED
  // Key USEDEFAULTLARGERESULTSDATASET.
  bool UseDefaultLargeResultsDataset = true;
  // Key LARGERESULTSDATASETID.
  std::string LargeResultsDatasetId = "_twodbc_temp_tables";
  bool AllowHtapiForLargeResults = false;  // key ALLOWHTAPIFORLARGERESULTS
  // Key LARGERESULTSMINROWS: the fewest rows a result read through the
  // storage read service has.
  std::int64_t LargeResultsMinRows = 100000;
  // Key LARGERESULTSTEMPTABLEEXPIRATIONTIME, milliseconds as text.
  std::string LargeResultsTempTableExpirationTime = "3600000";
  // Keys BYOID_AUDIENCEURL, BYOID_CREDENTIALSOURCE, BYOID_POOLUSERPROJECT,
  // BYOID_SUBJECTTOKENTYPE and BYOID_TOKENURL: an external account described
  // field by field.
  std::string ByoidAudienceUrl;
  std::string ByoidCredentialSource;
  std::string ByoidPoolUserProject;
  std::string ByoidSubjectTokenType =
      "urn:ietf:params:oauth:token-type:id_token";
  std::string ByoidTokenUrl = ::korvel::cloud::internal::kStsTokenEndpoint;
  // Keys PROXYHOST, PROXYPORT, PROXYUID and PROXYPWD (or PROXYPWD_ENC).
  odbc_tarnwell_client_interface::ProxySettings Proxy;
  std::string AdditionalProjects;       // key ADDITIONALPROJECTS
  std::string AllowedProjects;          // key ALLOWEDPROJECTS
  std::string PrivateEndpointLinkUris;  // key PRIVATEENDPOINTLINKURIS
  bool EnableKIR = false;               // key ENABLEKIR
  std::string UniverseDomain;           // key UNIVERSEDOMAIN
  std::string ServiceAccountImpersonationEmail;  // key SERVICEACCOUNTIMPERSONATIONEMAIL
  std::string PartnerToken;                      // key PARTNERTOKEN
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_
