// The settings a connection was set up with, as one plain record.
//
// Connection set-up fills it from the connection string merged with the
// data source's section; everything else reads a copy
// (`ConnectionHandle::GetDsnConfiguration`). Texts are kept as given. The
// fields here are those that driver information, the browse-connect
// checks, result descriptions and client creation read; connection set-up
// adds the others with their defaults.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_DSN_CONFIGURATION_H_

#include <cstdint>
#include <string>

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
  // Key FILTERTABLESONDEFAULTDATASET.
  bool FilterTablesOnDefaultDataset = false;
  // Key DEFAULTSTRINGCOLUMNLENGTH: the length reported for STRING and
  // BYTES result columns.
  std::uint32_t DefaultStringColumnLength = 16384;

  std::string KMSKeyName;    // key KMSKEYNAME
  std::string TrustedCerts;  // key TRUSTEDCERTS: a PEM file of CA roots
  bool UseSystemTrustStore = false;  // key USESYSTEMTRUSTSTORE
  std::string RefreshToken;          // key REFRESHTOKEN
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
