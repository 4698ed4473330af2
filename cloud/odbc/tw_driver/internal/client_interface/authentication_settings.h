// The part of a connection's settings that building its service client
// needs: the OAuth mechanism, the credential inputs, trust, proxy and
// endpoint settings and the user-agent partner token. A plain value, copied
// into the client factory and kept by the connection after a connect.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_AUTHENTICATION_SETTINGS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_AUTHENTICATION_SETTINGS_H_

#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/proxy_settings.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// The OAuth mechanism numbers credential creation accepts.
inline constexpr std::int32_t kServiceAccountKeyMechanism = 0;
inline constexpr std::int32_t kUserAccountKeyMechanism = 1;
inline constexpr std::int32_t kApplicationDefaultMechanism = 3;
inline constexpr std::int32_t kExternalAccountMechanism = 4;

struct AuthenticationSettings {
  std::int32_t OAuthMechanism = 0;
  std::string KeyFilePath;
  std::string ByoidAudienceUrl;
  std::string ByoidCredentialSource;
  std::string ByoidPoolUserProject;
  std::string ByoidSubjectTokenType;
  std::string ByoidTokenUrl;
  std::string QuotaProjectId;
  std::string TrustedCerts;
  bool UseSystemTrustStore = false;
  ProxySettings Proxy;
  std::string KMSKeyName;
  std::string PrivateEndpointLinkUris;
  bool EnableKIR = false;
  std::string UniverseDomain;
  std::string ServiceAccountImpersonationEmail;
  std::string PartnerToken;
  std::string RefreshToken;
};

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_AUTHENTICATION_SETTINGS_H_
