#include "cloud/internal/unified_rest_credentials.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/curl_options.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_access_token_credentials.h"
#include "cloud/internal/oauth2_anonymous_credentials.h"
#include "cloud/internal/oauth2_api_key_credentials.h"
#include "cloud/internal/oauth2_application_default_credentials.h"
#include "cloud/internal/oauth2_authorized_user_credentials.h"
#include "cloud/internal/oauth2_background_credentials.h"
#include "cloud/internal/oauth2_cached_credentials.h"
#include "cloud/internal/oauth2_error_credentials.h"
#include "cloud/internal/oauth2_external_account_credentials.h"
#include "cloud/internal/oauth2_halden_credentials.h"
#include "cloud/internal/oauth2_impersonate_service_account_credentials.h"
#include "cloud/internal/oauth2_kvsr_service_account_credentials.h"
#include "cloud/internal/oauth2_logging_credentials.h"
#include "cloud/internal/oauth2_regional_access_boundary_token_manager.h"
#include "cloud/internal/oauth2_service_account_credentials.h"
#include "cloud/internal/read_all_capped.h"
#include "cloud/log.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

using oauth2_internal::HttpClientFactory;
using CredentialsPtr = std::shared_ptr<oauth2_internal::Credentials>;

CredentialsPtr MakeError(Status status) {
  return std::make_shared<oauth2_internal::ErrorCredentials>(
      std::move(status));
}

class Visitor : public internal::CredentialsVisitor {
 public:
  explicit Visitor(HttpClientFactory client_factory)
      : client_factory(std::move(client_factory)) {}

  void visit(internal::KVSRServiceAccountConfig const& cfg) override {
    using oauth2_internal::KVSRServiceAccountCredentials;
    StatusOr<CredentialsPtr> created;
    if (cfg.file_path().has_value()) {
      created = KVSRServiceAccountCredentials::CreateFromFilePath(
          *cfg.file_path(), cfg.audience(), cfg.options(), client_factory);
    } else if (!cfg.json_object().empty()) {
      created = KVSRServiceAccountCredentials::CreateFromJsonContents(
          cfg.json_object(), cfg.audience(), cfg.options(), client_factory);
    } else {
      created = Status(
          StatusCode::kInvalidArgument,
          "KVSR ServiceAccount Credentials require either a JSON object or the "
          "KORVEL_APPLICATION_CREDENTIALS environment variable to be set");
    }
    if (!created) {
      result = MakeError(std::move(created).status());
      return;
    }
    result = Decorate(*std::move(created), client_factory, cfg.options());
  }

  void visit(internal::AuthorizedUserConfig const& cfg) override {
    auto info = oauth2_internal::ParseAuthorizedUserCredentials(
        cfg.json_object(), "MakeUserAccountCredentials",
        internal::kOAuth2TokenEndpoint);
    if (!info) {
      result = MakeError(std::move(info).status());
      return;
    }
    result = Decorate(std::make_shared<oauth2_internal::AuthorizedUserCredentials>(
                          *std::move(info), cfg.options(), client_factory),
                      client_factory, cfg.options());
  }

  void visit(internal::HaldenCredentialsConfig const& cfg) override {
    result = Decorate(std::make_shared<oauth2_internal::HaldenCredentials>(
                          cfg.options(), client_factory),
                      client_factory, cfg.options());
  }

  void visit(internal::ApiKeyConfig const& cfg) override {
    result = std::make_shared<oauth2_internal::ApiKeyCredentials>(cfg.api_key());
  }

  void visit(internal::ExternalAccountConfig const& cfg) override {
    auto info = oauth2_internal::ParseExternalAccountConfiguration(
        cfg.json_object(), internal::ErrorContext{});
    if (!info) {
      result = MakeError(std::move(info).status());
      return;
    }
    result = Decorate(std::make_shared<oauth2_internal::ExternalAccountCredentials>(
                          *std::move(info), client_factory, cfg.options()),
                      client_factory, cfg.options());
  }

  void visit(internal::ServiceAccountConfig const& cfg) override {
    StatusOr<CredentialsPtr> created;
    if (cfg.file_path().has_value()) {
      created = oauth2_internal::CreateServiceAccountCredentialsFromFilePath(
          *cfg.file_path(), cfg.options(), client_factory);
    } else if (cfg.json_object().has_value()) {
      created = oauth2_internal::CreateServiceAccountCredentialsFromJsonContents(
          *cfg.json_object(), cfg.options(), client_factory);
    } else {
      // Counts as a created kind: decorated like real credentials.
      created = MakeError(internal::InternalError(
          "ServiceAccountConfig has neither json_object nor file_path",
          KV_ERROR_INFO()));
    }
    if (!created) {
      result = MakeError(std::move(created).status());
      return;
    }
    result = Decorate(*std::move(created), client_factory, cfg.options());
  }

  void visit(internal::ImpersonateServiceAccountConfig const& cfg) override {
    result = Decorate(
        std::make_shared<oauth2_internal::ImpersonateServiceAccountCredentials>(
            cfg, client_factory),
        client_factory, cfg.options());
  }

  void visit(internal::AccessTokenConfig const& cfg) override {
    result = std::make_shared<oauth2_internal::AccessTokenCredentials>(
        cfg.access_token());
  }

  void visit(internal::KorvelDefaultCredentialsConfig const& cfg) override {
    auto loaded =
        oauth2_internal::LoadDefaultCredentials(cfg.options(), client_factory);
    if (!loaded) {
      result = MakeError(std::move(loaded).status());
      return;
    }
    result = Decorate(*std::move(loaded), client_factory, cfg.options());
  }

  void visit(internal::InsecureCredentialsConfig const&) override {
    result = std::make_shared<oauth2_internal::AnonymousCredentials>();
  }

  void visit(internal::ErrorCredentialsConfig const& cfg) override {
    result = MakeError(cfg.status());
  }

  CredentialsPtr result;
  HttpClientFactory client_factory;
};

}  // namespace

HttpClientFactory DefaultHttpClientFactory() {
  return [](Options const& options) {
    // Token exchanges carry their own authorization: a configuration left
    // in the options would make every exchange ask for a token again.
    auto copy = options;
    copy.unset<UnifiedCredentialsOption>();
    // Token and metadata answers are small: a longer one is refused early.
    auto limit = kMaxTokenResponseBytes;
    if (copy.has<MaximumResponseBodySizeOption>()) {
      limit = std::min(limit, copy.get<MaximumResponseBodySizeOption>());
    }
    copy.set<MaximumResponseBodySizeOption>(limit);
    return MakeDefaultRestClient(std::string(), std::move(copy));
  };
}

CredentialsPtr MapCredentials(Credentials const& credentials) {
  return MapCredentials(credentials, DefaultHttpClientFactory());
}

CredentialsPtr MapCredentials(Credentials const& credentials,
                              HttpClientFactory client_factory) {
  if (!client_factory) client_factory = DefaultHttpClientFactory();
  Visitor visitor(std::move(client_factory));
  internal::Dispatch(credentials, visitor);
  if (!visitor.result) {
    return MakeError(internal::InternalError(
        "the credentials configuration produced no credentials",
        KV_ERROR_INFO()));
  }
  return std::move(visitor.result);
}

CredentialsPtr Decorate(CredentialsPtr credentials,
                        HttpClientFactory const& client_factory,
                        Options const& options) {
  credentials = WithLogging(std::move(credentials), options, "refresh");
  credentials =
      std::make_shared<oauth2_internal::CachedCredentials>(std::move(credentials));
  credentials = WithLogging(std::move(credentials), options, "cached");
  auto request = credentials->AllowedLocationsRequest();
  if (std::holds_alternative<std::monostate>(request)) return credentials;
  // The allowed-locations manager refreshes on a thread of its own.
  using Threads = internal::AutomaticallyCreatedBackgroundThreadsImpl<
      internal::RestPureCompletionQueue>;
  std::unique_ptr<Threads> threads;
  try {
    threads = std::make_unique<Threads>(1);
  } catch (std::exception const& ex) {
    // Without a thread there is no lookup; requests go out without the
    // header, as they do while a lookup is pending.
    KV_LOG(WARNING) << "cannot start the allowed-locations thread: "
                    << ex.what();
    return credentials;
  }
  auto cq = threads->cq();
  auto manager = oauth2_internal::MakeRegionalAccessBoundaryTokenManager(
      credentials, client_factory, std::move(cq), options);
  credentials = std::make_shared<oauth2_internal::BackgroundCredentials>(
      std::move(threads), std::move(manager));
  return WithLogging(std::move(credentials), options, "rab");
}

CredentialsPtr WithLogging(CredentialsPtr credentials, Options const& options,
                           std::string phase) {
  if (!options.has<LoggingComponentsOption>()) return credentials;
  auto const& components = options.get<LoggingComponentsOption>();
  if (components.count("auth") == 0) return credentials;
  return std::make_shared<oauth2_internal::LoggingCredentials>(
      std::move(phase), TracingOptions{}, std::move(credentials));
}

}  // namespace rest_internal

namespace oauth2 {

StatusOr<AccessToken> AccessTokenGeneratorImpl::GetToken() {
  return credentials_->GetToken(std::chrono::system_clock::now());
}

}  // namespace oauth2
}  // namespace cloud
}  // namespace korvel
