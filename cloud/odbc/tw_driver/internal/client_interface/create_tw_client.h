// Turns a connection's authentication settings into its service client:
// the options every service connection shares (CA roots, proxy, user agent,
// universe domain, credentials, quota project), the private endpoint
// overrides, the connections themselves and the access-token generator
// that proves the credentials. Nothing is sent while the client is built.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_TW_CLIENT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_TW_CLIENT_H_

#include <functional>
#include <memory>
#include <string>

#include "cloud/credentials.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/authentication_settings.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/diagnostics.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/job_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/project_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/table_connection.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// The user agent's product: this prefix, the version and the partner-token
// suffix.
inline constexpr char kUserAgentProductPrefix[] = "Korvel-Tarnwell-ODBC/";
inline constexpr char kDriverClientVersion[] = "1.4.1";

// What `CreateTWClient` builds its parts with; real by default. Tests
// replace them to see the options each connection gets.
struct ServiceConnectionFactories {
  std::function<std::shared_ptr<tw::DatasetConnection>(Options)>
      make_dataset_connection = [](Options options) {
        return tw::MakeDatasetConnection(std::move(options));
      };
  std::function<std::shared_ptr<tw::TarnwellJobConnection>(Options)>
      make_job_connection = [](Options options) {
        return tw::MakeTarnwellJobConnection(std::move(options));
      };
  std::function<std::shared_ptr<tw::ProjectConnection>(Options)>
      make_project_connection = [](Options options) {
        return tw::MakeProjectConnection(std::move(options));
      };
  std::function<std::shared_ptr<tw::TableConnection>(Options)>
      make_table_connection = [](Options options) {
        return tw::MakeTableConnection(std::move(options));
      };
  // Over the credentials of the proving token fetch.
  std::function<std::shared_ptr<oauth2::AccessTokenGenerator>(
      std::shared_ptr<Credentials>)>
      make_access_token_generator = [](std::shared_ptr<Credentials> c) {
        return std::shared_ptr<oauth2::AccessTokenGenerator>(
            std::make_shared<oauth2::AccessTokenGeneratorImpl>(
                rest_internal::MapCredentials(*c)));
      };
  // The system's root bundle when the system trust store is selected.
  std::function<odbc_internal::StatusRecordOr<std::string>()>
      system_certs_pem_path;
};

// The options common to every connection of a client, before the
// per-connection endpoint overrides: CA roots, proxy, user agent, universe
// domain. Failures: the system bundle missing, a malformed partner token.
odbc_internal::StatusRecordOr<Options> MakeCommonOptions(
    const AuthenticationSettings& settings,
    const ServiceConnectionFactories& factories);

// The client, or the first failure met (nothing built is kept).
odbc_internal::StatusRecordOr<std::shared_ptr<ODBCTWClient>> CreateTWClient(
    const AuthenticationSettings& settings,
    ServiceConnectionFactories factories = {});

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_TW_CLIENT_H_
