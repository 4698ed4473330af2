#include "cloud/internal/oauth2_application_default_credentials.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/crypto/parse_service_account_p12_file.h"
#include "cloud/internal/crypto/secure_wipe.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_external_account_credentials.h"
#include "cloud/internal/oauth2_authorized_user_credentials.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/oauth2_impersonate_service_account_credentials.h"
#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"
#include "cloud/internal/oauth2_service_account_credentials.h"
#include "cloud/internal/oauth2_service_account_key.h"
#include "cloud/internal/oauth2_service_account_options.h"
#include "cloud/internal/path_status.h"
#include "cloud/internal/read_capped_file.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

constexpr char kWellKnownSuffix[] =
    "/.config/kvtool/application_default_credentials.json";

struct WipeOnExit {
  std::string& s;
  ~WipeOnExit() { internal::WipeString(s); }
};

StatusOr<std::unique_ptr<Credentials>> LoadFromString(
    std::string const& contents, std::string const& path,
    Options const& options, HttpClientFactory const& client_factory,
    int depth);

StatusOr<std::unique_ptr<Credentials>> LoadImpersonated(
    std::string const& contents, std::string const& path,
    Options const& options, HttpClientFactory const& client_factory,
    int depth) {
  if (depth >= kMaxImpersonationDepth) {
    return internal::InvalidArgumentError(
        "Too many nested impersonated_service_account levels when reading "
        "Application Default Credentials file from " +
            path + ".",
        KV_ERROR_INFO());
  }
  auto info = ParseImpersonatedServiceAccountCredentials(contents, path);
  if (!info) return std::move(info).status();
  WipeOnExit wipe{info->source_credentials};
  auto source = LoadFromString(info->source_credentials, path, options,
                               client_factory, depth + 1);
  if (!source) return std::move(source).status();

  auto copy = options;
  auto& delegates = copy.lookup<DelegatesOption>();
  delegates.insert(delegates.end(), info->delegates.begin(),
                   info->delegates.end());
  auto& scopes = copy.lookup<ScopesOption>();
  if (scopes.empty()) {
    scopes.insert(scopes.end(), info->scopes.begin(), info->scopes.end());
  }
  internal::ImpersonateServiceAccountConfig config(
      nullptr, info->service_account, copy);
  auto stub = MakeMinimalIamCredentialsRestStub(
      std::shared_ptr<Credentials>(*std::move(source)), config.options(),
      client_factory);
  return std::unique_ptr<Credentials>(
      std::make_unique<ImpersonateServiceAccountCredentials>(config,
                                                              std::move(stub)));
}

StatusOr<std::unique_ptr<Credentials>> LoadFromString(
    std::string const& contents, std::string const& path,
    Options const& options, HttpClientFactory const& client_factory,
    int depth) {
  auto const json = nlohmann::json::parse(contents, nullptr, false);
  std::string type = "no type given";
  if (json.is_object()) {
    auto it = json.find("type");
    if (it != json.end()) {
      if (!it->is_string()) {
        return internal::InvalidArgumentError(
            "Invalid type for the `type` field when reading Application "
            "Default Credentials file from " +
                path + ".",
            KV_ERROR_INFO());
      }
      type = it->get<std::string>();
    }
  }
  if (type == "authorized_user") {
    auto info = ParseAuthorizedUserCredentials(contents, path,
                                               internal::kOAuth2TokenEndpoint);
    if (!info) return std::move(info).status();
    return std::unique_ptr<Credentials>(
        std::make_unique<AuthorizedUserCredentials>(*std::move(info), options,
                                                    client_factory));
  }
  if (type == "external_account") {
    auto info =
        ParseExternalAccountConfiguration(contents, internal::ErrorContext{});
    if (!info) return std::move(info).status();
    return std::unique_ptr<Credentials>(
        std::make_unique<ExternalAccountCredentials>(*std::move(info),
                                                     client_factory, options));
  }
  if (type == "service_account") {
    auto info = ParseServiceAccountCredentials(contents, path,
                                               internal::kOAuth2TokenEndpoint);
    if (!info) return std::move(info).status();
    return std::unique_ptr<Credentials>(
        std::make_unique<ServiceAccountCredentials>(*std::move(info), options,
                                                    client_factory));
  }
  if (type == "impersonated_service_account") {
    return LoadImpersonated(contents, path, options, client_factory, depth);
  }
  return internal::InvalidArgumentError(
      "Unsupported credential type (" + type +
          ") when reading Application Default Credentials file from " + path +
          ".",
      KV_ERROR_INFO());
}

}  // namespace

std::string AdcFilePathFromEnvVarOrEmpty() {
  return internal::GetEnv("KORVEL_APPLICATION_CREDENTIALS").value_or("");
}

std::string WellKnownAdcFilePath() {
  auto home = internal::GetEnv("HOME");
  if (!home) return std::string();
  return *home + kWellKnownSuffix;
}

std::string AdcFilePathFromWellKnownPathOrEmpty() {
  auto override_path = internal::GetEnv("KORVEL_KVTOOL_ADC_PATH_OVERRIDE");
  if (override_path) return *override_path;
  return WellKnownAdcFilePath();
}

StatusOr<std::unique_ptr<Credentials>> LoadCredsFromString(
    std::string const& contents, std::string const& path,
    Options const& options, HttpClientFactory client_factory) {
  return LoadFromString(contents, path, options, client_factory, 0);
}

StatusOr<std::unique_ptr<Credentials>> LoadCredsFromPath(
    std::string const& path, Options const& options,
    HttpClientFactory client_factory) {
  auto file =
      internal::ReadCappedFile(path, internal::kMaxCredentialsFileBytes);
  WipeOnExit wipe{file.contents};
  switch (file.error) {
    case internal::FileReadError::kNone:
      break;
    case internal::FileReadError::kTooLarge:
      return internal::InvalidArgumentError(
          "Cannot read credentials file " + path + ", it is larger than " +
              std::to_string(internal::kMaxCredentialsFileBytes) + " bytes",
          KV_ERROR_INFO());
    default:
      return internal::UnknownError("Cannot open credentials file " + path,
                                    KV_ERROR_INFO());
  }
  auto const json = nlohmann::json::parse(file.contents, nullptr, false);
  if (json.is_object()) {
    return LoadCredsFromString(file.contents, path, options,
                               std::move(client_factory));
  }
  auto info = ParseServiceAccountP12File(path, ServiceAccountP12Password(options));
  if (!info) {
    return internal::InvalidArgumentError(
        "Cannot open credentials file " + path +
            ", it does not contain a JSON object, nor can be parsed as a "
            "PKCS#12 file. " +
            info.status().message(),
        KV_ERROR_INFO());
  }
  info->scopes.reset();
  info->subject.reset();
  return std::unique_ptr<Credentials>(std::make_unique<ServiceAccountCredentials>(
      *std::move(info), options, std::move(client_factory)));
}

StatusOr<std::unique_ptr<Credentials>> MaybeLoadCredsFromAdcPaths(
    Options const& options, HttpClientFactory client_factory) {
  auto path = AdcFilePathFromEnvVarOrEmpty();
  if (!path.empty()) {
    return LoadCredsFromPath(path, options, std::move(client_factory));
  }
  path = AdcFilePathFromWellKnownPathOrEmpty();
  if (path.empty()) return std::unique_ptr<Credentials>();
  std::error_code error;
  auto const status = PathStatus(path, error);
  if (status.type() == std::filesystem::file_type::none ||
      status.type() == std::filesystem::file_type::not_found) {
    return std::unique_ptr<Credentials>();
  }
  return LoadCredsFromPath(path, options, std::move(client_factory));
}

StatusOr<std::shared_ptr<Credentials>> LoadDefaultCredentials(
    Options const& options, HttpClientFactory client_factory) {
  auto loaded = MaybeLoadCredsFromAdcPaths(options, client_factory);
  if (!loaded) return std::move(loaded).status();
  if (!*loaded) {
    return std::shared_ptr<Credentials>(
        std::make_shared<HaldenCredentials>(options, std::move(client_factory)));
  }
  return std::shared_ptr<Credentials>(*std::move(loaded));
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
