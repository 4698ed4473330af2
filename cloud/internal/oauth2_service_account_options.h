// Options that service-account credentials read.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_OPTIONS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_OPTIONS_H

#include <string>

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// The token endpoint of the JWT-bearer grant; a caller's value wins over the
// key's "token_uri".
struct ServiceAccountCredentialsTokenUriOption {
  using Type = std::string;
};

// Present (whatever its value): always use the token endpoint instead of
// self-signed JWTs.
struct DisableSelfSignedJWTOption {
  using Type = bool;
};

// The password that protects PKCS#12 key files.
struct ServiceAccountP12PasswordOption {
  using Type = std::string;
};

// The password PKCS#12 service-account keys are issued with.
inline constexpr char kDefaultServiceAccountP12Password[] = "plainwords";

// `ServiceAccountP12PasswordOption` of `options`, or the issued default.
inline std::string ServiceAccountP12Password(Options const& options) {
  if (options.has<ServiceAccountP12PasswordOption>()) {
    return options.get<ServiceAccountP12PasswordOption>();
  }
  return kDefaultServiceAccountP12Password;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_SERVICE_ACCOUNT_OPTIONS_H
