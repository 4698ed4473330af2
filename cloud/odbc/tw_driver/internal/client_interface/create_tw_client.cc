#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "absl/strings/match.h"
#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "cloud/internal/service_endpoint.h"
#include "cloud/internal/transport_failure.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/create_credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/partner_token.h"
#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"
#include "cloud/odbc/tw_driver/internal/platform/system_certs.h"
#include "cloud/proxy_config.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using odbc_internal::StatusRecord;

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Why `path` cannot be read as a file; empty when it can.
std::string UnreadableFileReason(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular ? std::string() : std::string("not a regular file");
}

// The credentials of the settings, wrapped for impersonation when asked.
odbc_internal::StatusRecordOr<std::shared_ptr<Credentials>> BuildCredentials(
    const AuthenticationSettings& settings, const Options& options) {
  auto credentials = CreateCredentials(settings, options);
  if (!credentials.ok()) {
    TW_LOG(ERROR) << "CreateTWClient::CreateCredentials:: "
                  << credentials.record()->message;
    return *credentials.record();
  }
  if (!*credentials) {
    TW_LOG(ERROR)
        << "CreateTWClient::CreateCredentials:: credentials pointer is null";
    return StatusRecord("HY000",
                        "Failed to create credentials: null pointer returned");
  }
  if (settings.ServiceAccountImpersonationEmail.empty()) return credentials;
  auto impersonated = MakeImpersonateServiceAccountCredentials(
      *credentials, settings.ServiceAccountImpersonationEmail, options);
  if (!impersonated) {
    TW_LOG(ERROR) << "CreateTWClient::MakeImpersonateServiceAccountCredentials"
                     ":: credentials pointer is null";
    return StatusRecord(
        "HY000", "Failed to create impersonated credentials: null pointer "
                 "returned");
  }
  return impersonated;
}

}  // namespace

odbc_internal::StatusRecordOr<Options> MakeCommonOptions(
    const AuthenticationSettings& settings,
    const ServiceConnectionFactories& factories) {
  Options options;
  if (settings.UseSystemTrustStore) {
    auto bundle = factories.system_certs_pem_path
                      ? factories.system_certs_pem_path()
                      : odbc_tw_driver_internal::SystemCertsPemPath();
    if (!bundle.ok()) return *bundle.record();
    options.set<CARootsFilePathOption>(*std::move(bundle));
  } else if (!settings.TrustedCerts.empty()) {
    // The driver's own bundle counts only when it was installed; without it
    // the transport's default roots apply. A user's path is never replaced
    // by other roots: one that names no readable file is refused here, with
    // its path, instead of failing the first call with a transport error.
    const bool own_bundle =
        settings.TrustedCerts ==
        odbc_tw_driver_internal::GetDefaultTrustedCertsPath();
    if (!own_bundle) {
      const std::string unreadable = UnreadableFileReason(settings.TrustedCerts);
      if (!unreadable.empty()) {
        StatusRecord refused(
            odbc_internal::SqlStateHY024(),
            "Invalid value \"" + settings.TrustedCerts +
                "\" for TrustedCerts: the file cannot be read (" + unreadable +
                "); it takes the path of a PEM file of trusted CA "
                "certificates");
        TW_LOG(ERROR) << "CreateTWClient:: " << refused.message;
        return refused;
      }
    }
    if (!own_bundle || FileExists(settings.TrustedCerts)) {
      options.set<CARootsFilePathOption>(settings.TrustedCerts);
    }
  }

  options.set<ProxyOption>(ProxyConfig{}
                               .set_hostname(settings.Proxy.Host)
                               .set_port(settings.Proxy.Port)
                               .set_username(settings.Proxy.Uid)
                               .set_password(settings.Proxy.Pwd)
                               .set_scheme("http"));

  auto suffix = ParsePartnerToken(settings.PartnerToken);
  if (!suffix.ok()) {
    TW_LOG(ERROR) << "CreateTWClient::ParsePartnerToken:: "
                  << suffix.record()->message;
    return *suffix.record();
  }
  options.set<UserAgentProductsOption>(
      {std::string(kUserAgentProductPrefix) + kDriverClientVersion + *suffix});

  // An empty domain would take every host off the service's domain.
  if (settings.EnableKIR && !settings.UniverseDomain.empty() &&
      settings.UniverseDomain != internal::kDefaultUniverseDomain) {
    options.set<internal::UniverseDomainOption>(settings.UniverseDomain);
  }
  return options;
}

Options MakeGrpcOptions(Options common, const std::string& read_api_uri) {
  grpc::ChannelArguments arguments;
  auto const& products = common.get<UserAgentProductsOption>();
  if (!products.empty()) arguments.SetUserAgentPrefix(products.front());
  arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 30000);
  arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
  arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  // The streams of a read session share the channel and are read one after
  // another: every stream not being read holds what its flow-control
  // window lets the service send ahead. Probing the bandwidth-delay product
  // grows those windows as long as the read lasts (a 10-million-row read
  // of 8 streams held 150 to 250 MiB against 100 MiB for a million rows),
  // so each stream keeps a fixed window of 4 MiB instead: the memory held
  // stays flat, and the streams read as fast as with growing windows.
  arguments.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
  arguments.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, kReadStreamWindowBytes);
  if (!read_api_uri.empty()) {
    // gRPC's target is "host:port": an "https://" in front only says TLS,
    // which every storage read channel uses, and a path is no part of it.
    std::string target = read_api_uri;
    if (absl::StartsWithIgnoreCase(target, "https://")) target.erase(0, 8);
    target = target.substr(0, target.find('/'));
    common.set<EndpointOption>(target);
    common.set<AuthorityOption>(target);
    // The certificate names the host, not the whole URI.
    arguments.SetSslTargetNameOverride(internal::EndpointHost(read_api_uri));
  }
  common.set<GrpcChannelArgumentsNativeOption>(std::move(arguments));
  return common;
}

odbc_internal::StatusRecordOr<std::shared_ptr<ODBCTWClient>> CreateTWClient(
    const AuthenticationSettings& settings,
    ServiceConnectionFactories factories) {
  auto parsed_endpoints =
      ParsePrivateEndpointLinkUris(settings.PrivateEndpointLinkUris);
  if (!parsed_endpoints.ok()) {
    TW_LOG(ERROR) << "CreateTWClient:: "
                  << parsed_endpoints.record_or_success().message;
    return parsed_endpoints.record_or_success();
  }
  const PrivateEndpoints endpoints = *std::move(parsed_endpoints);
  auto common = MakeCommonOptions(settings, factories);
  if (!common.ok()) return *common.record();
  Options options = *std::move(common);

  auto credentials = BuildCredentials(settings, options);
  if (!credentials.ok()) return *credentials.record();

  // The proving fetch asks the token endpoint even for service accounts,
  // which could sign their own tokens, so the key is checked by the
  // service. Only that fetch's credentials carry the option.
  auto proving_credentials = BuildCredentials(
      settings, Options(options).set<oauth2_internal::DisableSelfSignedJWTOption>(true));
  if (!proving_credentials.ok()) return *proving_credentials.record();

  options.set<UnifiedCredentialsOption>(*credentials);
  if (!settings.QuotaProjectId.empty()) {
    options.set<UserProjectOption>(settings.QuotaProjectId);
  }

  Options rest = options;
  if (!endpoints.rest_uri.empty()) {
    rest.set<EndpointOption>(endpoints.rest_uri);
  }
  // The REST families share one handle pool, so that the connection opened
  // while connecting serves the first statement, and any family reuses the
  // connections of the others.
  // The pool is the process's for these trust settings: the connections
  // of the connections before this one serve it too.
  std::shared_ptr<rest_internal::PooledCurlHandleFactory> pool;
  const std::size_t pool_size =
      rest.has<rest_internal::ConnectionPoolSizeOption>()
          ? rest.get<rest_internal::ConnectionPoolSizeOption>()
          : rest_internal::kDefaultPooledCurlHandleFactorySize;
  if (pool_size != 0) {
    pool = rest_internal::GetProcessCurlHandlePool(pool_size, rest);
    rest.set<rest_internal::CurlHandleFactoryOption>(pool);
  }
  ODBCTWClient::RestConnectionOpenerFactory opener;
  if (pool && factories.open_rest_connection) {
    opener = [open = factories.open_rest_connection,
              endpoint = tw::TarnwellJobDefaultOptions(rest).get<EndpointOption>(),
              pool, rest]() -> std::unique_ptr<RestConnectionOpener> {
      // A connection that answered there lately is reused: nothing to open.
      const std::string origin = internal::EndpointOfUrl(endpoint);
      if (pool->HoldsLiveConnection(origin, kLiveConnectionAge)) {
        TW_LOG(INFO) << "CreateTWClient:: the process holds a live connection "
                        "to " << origin << "; none is opened";
        return nullptr;
      }
      return open(endpoint, pool, rest);
    };
  }
  Options rest_without_quota = rest;
  rest_without_quota.unset<UserProjectOption>();

  auto job = factories.make_job_connection(rest);
  auto dataset = factories.make_dataset_connection(rest_without_quota);
  auto project = factories.make_project_connection(rest_without_quota);
  auto table = factories.make_table_connection(rest_without_quota);
  auto generator =
      factories.make_access_token_generator(*std::move(proving_credentials));

  // The storage read connection is held, never called: it takes the gRPC
  // set, with the "READ_API" endpoint when one is given.
  auto read = factories.make_read_connection(
      MakeGrpcOptions(options, endpoints.read_api_uri));

  // The resource-manager connections take the REST set; a stalled call
  // gives up after a minute instead of holding the catalog call for the
  // retry loop's ten minutes.
  Options resource_manager = rest;
  resource_manager.set<internal::GrpcSetupOption>(
      [](grpc::ClientContext& context) {
        context.set_deadline(std::chrono::system_clock::now() +
                             kResourceManagerAttemptTimeout);
      });
  auto projects = factories.make_projects_connection(resource_manager);
  auto service_usage =
      factories.make_service_usage_connection(resource_manager);

  auto client = std::make_shared<ODBCTWClient>(
      tw::DatasetClient(std::move(dataset)),
      tw::TarnwellJobClient(std::move(job)),
      tw::ProjectClient(std::move(project)),
      resourcemanager_v3::ProjectsClient(std::move(projects)),
      serviceusage_v1::ServiceUsageClient(std::move(service_usage)),
      tw::TableClient(std::move(table)),
      tarnwell_storage_v1::TarnwellReadClient(std::move(read)),
      std::move(generator));
  client->SetRestConnectionOpenerFactory(std::move(opener));
  return client;
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
