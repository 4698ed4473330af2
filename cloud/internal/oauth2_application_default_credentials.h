// Application default credentials: a credentials file found in a fixed
// order of places (KORVEL_APPLICATION_CREDENTIALS, then the well-known
// path), read and turned into the kind its "type" names; the metadata
// server's credentials when no file is found.
//
// The well-known path is $HOME/.config/kvtool/application_default_credentials.json,
// replaced by KORVEL_KVTOOL_ADC_PATH_OVERRIDE when that is set.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_APPLICATION_DEFAULT_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_APPLICATION_DEFAULT_CREDENTIALS_H

#include <memory>
#include <string>

#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// The deepest chain of "impersonated_service_account" documents read.
inline constexpr int kMaxImpersonationDepth = 5;

StatusOr<std::shared_ptr<Credentials>> LoadDefaultCredentials(
    Options const& options, HttpClientFactory client_factory);

// Null when no file was found.
StatusOr<std::unique_ptr<Credentials>> MaybeLoadCredsFromAdcPaths(
    Options const& options, HttpClientFactory client_factory);

// KORVEL_APPLICATION_CREDENTIALS, or "" when unset.
std::string AdcFilePathFromEnvVarOrEmpty();
// KORVEL_KVTOOL_ADC_PATH_OVERRIDE when set (even empty), else the path
// under $HOME, else "".
std::string AdcFilePathFromWellKnownPathOrEmpty();
// The path under `$HOME`; "" when HOME is unset.
std::string WellKnownAdcFilePath();

StatusOr<std::unique_ptr<Credentials>> LoadCredsFromPath(
    std::string const& path, Options const& options,
    HttpClientFactory client_factory);
// `path` only labels the source in messages.
StatusOr<std::unique_ptr<Credentials>> LoadCredsFromString(
    std::string const& contents, std::string const& path,
    Options const& options, HttpClientFactory client_factory);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_APPLICATION_DEFAULT_CREDENTIALS_H
