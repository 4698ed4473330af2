// Turns a connection's authentication settings into its service client:
// the options every service connection shares (CA roots, proxy, user agent,
// universe domain, credentials, quota project), the private endpoint
// overrides, the connections themselves and the access-token generator
// that proves the credentials. Nothing is sent while the client is built.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_TW_CLIENT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_TW_CLIENT_H_

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "cloud/credentials.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/authentication_settings.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/client_interface/rest_connection_opener.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/options.h"
#include "cloud/resourcemanager/v3/internal/projects_lazy_connection.h"
#include "cloud/serviceusage/v1/internal/service_usage_lazy_connection.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_lazy_connection.h"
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
// replace them to see the options each connection gets. The gRPC
// connections are made on their first call, not with the client.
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
  std::function<std::shared_ptr<tarnwell_storage_v1::TarnwellReadConnection>(
      Options)>
      make_read_connection = [](Options options) {
        return tarnwell_storage_v1_internal::MakeTarnwellReadLazyConnection(
            std::move(options));
      };
  std::function<std::shared_ptr<resourcemanager_v3::ProjectsConnection>(
      Options)>
      make_projects_connection = [](Options options) {
        return resourcemanager_v3_internal::MakeProjectsLazyConnection(
            std::move(options));
      };
  std::function<std::shared_ptr<serviceusage_v1::ServiceUsageConnection>(
      Options)>
      make_service_usage_connection = [](Options options) {
        return serviceusage_v1_internal::MakeServiceUsageLazyConnection(
            std::move(options));
      };
  // Over the credentials of the proving token fetch.
  std::function<std::shared_ptr<oauth2::AccessTokenGenerator>(
      std::shared_ptr<Credentials>)>
      make_access_token_generator = [](std::shared_ptr<Credentials> c) {
        return std::shared_ptr<oauth2::AccessTokenGenerator>(
            std::make_shared<oauth2::AccessTokenGeneratorImpl>(
                rest_internal::MapCredentials(*c)));
      };
  // Starts opening the job calls' REST connection over the shared handle
  // pool while the connect fetches its token; none: nothing is opened
  // ahead.
  std::function<std::unique_ptr<RestConnectionOpener>(
      std::string endpoint,
      std::shared_ptr<rest_internal::CurlHandleFactory> pool, Options)>
      open_rest_connection =
          [](std::string endpoint,
             std::shared_ptr<rest_internal::CurlHandleFactory> pool,
             Options options) {
            return std::make_unique<RestConnectionOpener>(
                std::move(endpoint), std::move(pool), std::move(options));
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

// The options of the gRPC storage read connection: `common` plus the
// channel arguments (user agent, keepalive every 30 s with a 10 s time-out,
// pings without calls, a fixed flow-control window of
// `kReadStreamWindowBytes` per stream) and, for a "READ_API" private
// endpoint, that endpoint, its authority and the TLS target-name override
// (the URI's host).
Options MakeGrpcOptions(Options common, const std::string& read_api_uri);
inline constexpr int kReadStreamWindowBytes = 4 << 20;

// What the resource-manager and service-usage connections add to the REST
// set: each attempt of their calls gets a 60 s deadline.
inline constexpr std::chrono::seconds kResourceManagerAttemptTimeout{60};

// The client, or the first failure met (nothing built is kept).
odbc_internal::StatusRecordOr<std::shared_ptr<ODBCTWClient>> CreateTWClient(
    const AuthenticationSettings& settings,
    ServiceConnectionFactories factories = {});

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CREATE_TW_CLIENT_H_
