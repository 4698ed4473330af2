// Builds the credentials every service client of a connection uses, from
// the connection's authentication settings. Nothing is sent here: a key
// file is only read and handed over as text, and faults in its content show
// when the first token is fetched.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_CREDENTIALS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_CREDENTIALS_H_

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/authentication_settings.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

using CredentialsResult =
    odbc_internal::StatusRecordOr<std::shared_ptr<Credentials>>;

// By mechanism: 0 service-account key file, 1 user-account key file, 3
// application default credentials, 4 external account (the JSON file at
// KeyFilePath, else the BYOID fields when audience and credential source are
// both set). Any other number is HY000 "OauthMechanism enum is invalid".
// The options are copied into the credentials for their own token requests.
CredentialsResult CreateCredentials(const AuthenticationSettings& settings,
                                    const Options& options);

// The key-file readers. Key files are read only when they are regular files
// of at most 16 MiB: anything else is refused without waiting on it.
CredentialsResult CreateServiceCredentials(const std::string& path,
                                           const Options& options);
CredentialsResult CreateUserCredentials(const std::string& path,
                                        const Options& options);
CredentialsResult CreateExternalAuthCredentialsJSON(const std::string& path,
                                                    const Options& options);

// An external account configured field by field.
CredentialsResult CreateExternalAccountAuthenticationBYOID(
    const AuthenticationSettings& settings, const Options& options);

// The external-account configuration object of the BYOID fields. The
// credential source is inserted as the JSON value it holds; the pool user
// project only when set. A credential source that is no JSON is HY000
// "BYOID_CREDENTIALSOURCE is not a valid JSON string"; a field that is not
// valid UTF-8 is HY000 naming its key.
odbc_internal::StatusRecordOr<nlohmann::json> CreateJsonCredsObject(
    const std::string& audience, const std::string& credential_source,
    const std::string& pool_user_project, const std::string& subject_token_type,
    const std::string& token_url);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_CREDENTIALS_H_
