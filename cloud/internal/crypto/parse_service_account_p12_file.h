// Service-account keys issued as PKCS#12 files.
#ifndef KORVEL_CLOUD_INTERNAL_CRYPTO_PARSE_SERVICE_ACCOUNT_P12_FILE_H
#define KORVEL_CLOUD_INTERNAL_CRYPTO_PARSE_SERVICE_ACCOUNT_P12_FILE_H

#include <string>

#include "cloud/internal/oauth2_service_account_key.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// The key id of a record read from a PKCS#12 file; it makes the credentials
// use the token endpoint.
inline char const* P12PrivateKeyIdMarker() { return "--unknown--"; }

// Reads the PKCS#12 file at `source` with `password`. The record's
// client_email is the certificate subject's display name (CN, else OU, O or
// emailAddress), which must be a non-empty string of digits; its
// private_key is the RSA key as PEM text of a PKCS#8 structure. Files with
// legacy encryption (RC2-40, 3DES) are read as well. Every failure is
// INVALID_ARGUMENT naming the step that failed.
StatusOr<ServiceAccountCredentialsInfo> ParseServiceAccountP12File(
    std::string const& source,
    std::string const& password = kDefaultServiceAccountP12Password);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CRYPTO_PARSE_SERVICE_ACCOUNT_P12_FILE_H
