/*
 * Turns a connection's DsnConfiguration into the AuthenticationSettings that a connect uses. Most
 * fields pass through unchanged; the mechanism is parsed from text to a number, and an empty roots
 * path is replaced by the default one. Parse errors travel through a string that stays empty on
 * success and end in the log, so the caller always receives a filled record.
 */
#include "cloud/odbc/tw_driver/internal/connection/create_auth.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The mechanism number, or the reason the text holds none.
std::int32_t ParseMechanism(const std::string& text, std::string& error) {
  // Parsing works on the C string, so it ends at a zero byte if the text holds one.
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);  // NOLINT
  // No digit was consumed, as with "" or "abc"; without this check both would pass as a valid 0.
  if (end == begin) {
    error = "OAuthMechanism holds no number";
    return 0;
  }
  // Two limits apply: 2147483648 fits long long and is caught by the comparison, while a 23-digit
  // number overflows long long and is caught by ERANGE.
  if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    error = "OAuthMechanism is out of range";
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

odbc_tarnwell_client_interface::AuthenticationSettings CreateAuth(
    const DsnConfiguration& configuration) {
  odbc_tarnwell_client_interface::AuthenticationSettings settings;
  std::string error;
  settings.OAuthMechanism = ParseMechanism(configuration.OAuthMechanism, error);
  if (!error.empty()) TW_LOG(ERROR) << "CreateAuth:: " << error;

  settings.KeyFilePath = configuration.KeyFilePath;
  settings.ByoidAudienceUrl = configuration.ByoidAudienceUrl;
  settings.ByoidCredentialSource = configuration.ByoidCredentialSource;
  settings.ByoidPoolUserProject = configuration.ByoidPoolUserProject;
  settings.ByoidSubjectTokenType = configuration.ByoidSubjectTokenType;
  settings.ByoidTokenUrl = configuration.ByoidTokenUrl;
  settings.QuotaProjectId = configuration.QuotaProjectId;
  // The default is filled in even when UseSystemTrustStore is set; the two settings are passed on
  // independently.
  settings.TrustedCerts = configuration.TrustedCerts.empty()
                              ? GetDefaultTrustedCertsPath()
                              : configuration.TrustedCerts;
  settings.UseSystemTrustStore = configuration.UseSystemTrustStore;
  settings.Proxy = configuration.Proxy;
  settings.KMSKeyName = configuration.KMSKeyName;
  settings.PrivateEndpointLinkUris = configuration.PrivateEndpointLinkUris;
  settings.EnableKIR = configuration.EnableKIR;
  settings.UniverseDomain = configuration.UniverseDomain;
  settings.ServiceAccountImpersonationEmail =
      configuration.ServiceAccountImpersonationEmail;
  settings.PartnerToken = configuration.PartnerToken;
  settings.RefreshToken = configuration.RefreshToken;
  return settings;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
