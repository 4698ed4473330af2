/*
 * Turns a credentials configuration into the strategy object that creates a gRPC connection's
 * channel and prepares each call's context. The options overload of `CreateAuthenticationStrategy`
 * prefers unified credentials and passes them to the other overload, which dispatches them to a
 * one-use visitor; without them it wraps the raw channel credentials. A failure on the way, such
 * as an unreadable key or CA file, is stored in an error strategy and surfaces when a call is
 * configured. Strategies with a per-call step attach call credentials or metadata to the context,
 * so that step must run before the call starts.
 */
#include "cloud/internal/unified_grpc_credentials.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/grpc_impersonate_service_account.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/read_capped_file.h"
#include "cloud/internal/unified_rest_credentials.h"

namespace korvel {
namespace cloud {
namespace internal {

namespace {

using ContextFuture = future<StatusOr<std::shared_ptr<grpc::ClientContext>>>;

ContextFuture ReadyContext(std::shared_ptr<grpc::ClientContext> context) {
  return make_ready_future(
      StatusOr<std::shared_ptr<grpc::ClientContext>>(std::move(context)));
}

// Builds the StatusOr explicitly so that the future has the value type of `ContextFuture`, not a
// plain Status.
ContextFuture ReadyError(Status status) {
  return make_ready_future(
      StatusOr<std::shared_ptr<grpc::ClientContext>>(std::move(status)));
}

// Without roots `pem_root_certs` stays empty and gRPC uses its default roots. A failed CA read
// must therefore be caught earlier and never arrive here as nullopt.
grpc::SslCredentialsOptions SslOptions(std::optional<std::string> roots) {
  grpc::SslCredentialsOptions ssl;
  if (roots) ssl.pem_root_certs = std::move(*roots);
  return ssl;
}

std::shared_ptr<grpc::Channel> SslChannel(
    std::string const &endpoint, grpc::SslCredentialsOptions const &ssl,
    grpc::ChannelArguments const &args) {
  return grpc::CreateCustomChannel(endpoint, grpc::SslCredentials(ssl), args);
}

std::shared_ptr<GrpcAuthenticationStrategy> ErrorStrategy(Status status) {
  return std::make_shared<GrpcErrorCredentialsAuthentication>(
      ErrorCredentialsConfig(std::move(status)));
}

// The whole content of a credentials file; nothing when it cannot be read.
std::optional<std::string> ReadCredentialsFile(std::string const &path) {
  // Each read error collapses to nullopt, so callers can report that the file failed but not why.
  auto read = ReadCappedFile(path, kMaxCredentialsFileBytes);
  if (read.error != FileReadError::kNone) return std::nullopt;
  return std::move(read.contents);
}

// Maps each credentials kind to its strategy. One object serves one dispatch, because
// impersonation moves the queue out and `result()` moves the strategy out. A visit must leave
// `result_` set, since the factory turns a null result into an internal error.
class Visitor : public CredentialsVisitor {
 public:
  Visitor(CompletionQueue cq, Options options)
      : cq_(std::move(cq)), options_(std::move(options)) {}

  // The rvalue qualifier makes callers write `std::move(visitor).result()`, which marks the
  // visitor as used up.
  std::shared_ptr<GrpcAuthenticationStrategy> result() && {
    return std::move(result_);
  }

  // Ends in an error strategy on every path, but checks the input first so that an unreadable file
  // and an empty configuration each get their own message. A file path takes precedence over the
  // JSON text.
  void visit(KVSRServiceAccountConfig const &cfg) override {
    std::string json;
    if (cfg.file_path()) {
      auto contents = ReadCredentialsFile(*cfg.file_path());
      if (!contents) {
        result_ = ErrorStrategy(
            UnknownError("Cannot open credentials file " + *cfg.file_path(),
                         KV_ERROR_INFO()));
        // Returning here keeps the assignment at the end of the method from replacing this more
        // specific error.
        return;
      }
      json = std::move(*contents);
    } else if (cfg.json_object().empty()) {
      result_ = ErrorStrategy(InternalError(
          "KVSRServiceAccountConfig has neither json_object nor file_path",
          KV_ERROR_INFO()));
      return;
    } else {
      json = cfg.json_object();
    }
    // This gRPC release offers no call credentials for these keys.
    result_ = ErrorStrategy(InternalError(
        "Error creating grpc::KVSRServiceAccountCredentials", KV_ERROR_INFO()));
  }

  void visit(AuthorizedUserConfig const &) override {
    result_ = ErrorStrategy(UnimplementedError(
        "User account credentials (MakeUserAccountCredentials) are not "
        "supported with gRPC transport. Use Korvel Default Credentials or "
        "Access Token Credentials instead.",
        KV_ERROR_INFO()));
  }

  void visit(HaldenCredentialsConfig const &cfg) override {
    // On failure `Roots()` has already stored the error strategy, so the visit has nothing left to
    // do but return.
    auto roots = Roots();
    if (!roots) return;
    result_ = std::make_shared<GrpcComputeEngineAuthentication>(
        rest_internal::MapCredentials(cfg), *std::move(roots));
  }

  void visit(ApiKeyConfig const &cfg) override {
    auto roots = Roots();
    if (!roots) return;
    result_ = std::make_shared<GrpcApiKeyAuthentication>(cfg.api_key(),
                                                         *std::move(roots));
  }

  void visit(ExternalAccountConfig const &cfg) override {
    auto roots = Roots();
    if (!roots) return;
    auto scopes = cfg.options().get<ScopesOption>();
    // gRPC parses the JSON here and yields null when it cannot use it, for example for "{}".
    // Composing a channel from a null pointer must be avoided, hence the check below.
    auto call = grpc::ExternalAccountCredentials(cfg.json_object(), scopes);
    if (!call) {
      result_ = ErrorStrategy(InternalError(
          "Error creating grpc::ExternalAccountCredentials", KV_ERROR_INFO()));
      return;
    }
    // The call credentials are built into the channel, so gRPC obtains and attaches the token by
    // itself. Calls need no configure step, and a failed token exchange shows up in the RPC's own
    // status.
    result_ = std::make_shared<GrpcChannelCredentialsAuthentication>(
        grpc::CompositeChannelCredentials(
            grpc::SslCredentials(SslOptions(*std::move(roots))), call));
  }

  // A file path wins over JSON text even when the file cannot be read; there is no fall-back to
  // the JSON beside it. The key source is resolved before the CA roots, so when both files are
  // unreadable the credentials file is the one reported.
  void visit(ServiceAccountConfig const &cfg) override {
    std::string json;
    if (cfg.file_path()) {
      auto contents = ReadCredentialsFile(*cfg.file_path());
      if (!contents) {
        result_ = ErrorStrategy(
            UnknownError("Cannot open credentials file " + *cfg.file_path(),
                         KV_ERROR_INFO()));
        return;
      }
      json = std::move(*contents);
    } else if (cfg.json_object()) {
      json = *cfg.json_object();
    } else {
      result_ = ErrorStrategy(InternalError(
          "ServiceAccountConfig has neither json_object nor file_path",
          KV_ERROR_INFO()));
      return;
    }
    auto roots = Roots();
    if (!roots) return;
    auto strategy =
        GrpcServiceAccountAuthentication::Create(json, *std::move(roots));
    if (!strategy) {
      result_ = ErrorStrategy(std::move(strategy).status());
      return;
    }
    result_ = *std::move(strategy);
  }

  // Does not call `Roots()`; the complete options go to `Make` instead. The queue is moved, so a
  // second visit on this object would pass on a moved-from queue.
  void visit(ImpersonateServiceAccountConfig const &cfg) override {
    auto strategy =
        GrpcImpersonateServiceAccount::Make(std::move(cq_), cfg, options_);
    if (!strategy) {
      result_ = ErrorStrategy(std::move(strategy).status());
      return;
    }
    result_ = *std::move(strategy);
  }

  void visit(AccessTokenConfig const &cfg) override {
    auto roots = Roots();
    if (!roots) return;
    result_ = std::make_shared<GrpcAccessTokenAuthentication>(
        cfg.access_token().token, *std::move(roots));
  }

  void visit(KorvelDefaultCredentialsConfig const &cfg) override {
    auto roots = Roots();
    if (!roots) return;
    result_ = std::make_shared<GrpcDefaultCredentialsAuthentication>(
        rest_internal::MapCredentials(cfg), *std::move(roots));
  }

  // The CA roots option is not read here, so an unreadable CA path does not affect an insecure
  // channel.
  void visit(InsecureCredentialsConfig const &) override {
    result_ = std::make_shared<GrpcChannelCredentialsAuthentication>(
        grpc::InsecureChannelCredentials());
  }

  void visit(ErrorCredentialsConfig const &cfg) override {
    result_ = std::make_shared<GrpcErrorCredentialsAuthentication>(cfg);
  }

 private:
  // The CA roots of the visitor's options; on failure the result is set to
  // the error strategy and nothing is returned.
  std::optional<std::optional<std::string>> Roots() {
    // Two levels of optional keep two cases apart: an empty outer value means the read failed, an
    // empty inner value means no CA file was configured. Callers test the outer one and pass the
    // inner one on.
    auto roots = ReadCARootsFile(options_);
    if (!roots) {
      result_ = ErrorStrategy(std::move(roots).status());
      return std::nullopt;
    }
    return *std::move(roots);
  }

  // Held for the impersonation strategy, which makes its token requests on
  // this queue.
  CompletionQueue cq_;
  Options options_;
  std::shared_ptr<GrpcAuthenticationStrategy> result_;
};

}  // namespace

std::shared_ptr<grpc::Channel>
GrpcChannelCredentialsAuthentication::CreateChannel(
    std::string const &endpoint, grpc::ChannelArguments const &arguments) {
  return grpc::CreateCustomChannel(endpoint, credentials_, arguments);
}

ContextFuture GrpcChannelCredentialsAuthentication::AsyncConfigureContext(
    std::shared_ptr<grpc::ClientContext> context) {
  return ReadyContext(std::move(context));
}

GrpcErrorCredentialsAuthentication::GrpcErrorCredentialsAuthentication(
    ErrorCredentialsConfig const &cfg)
    : status_(cfg.status()) {}

// Ignores the endpoint and the arguments. A channel is still returned so that a stub can be built
// on it; the real reason comes from the configure step.
std::shared_ptr<grpc::Channel>
GrpcErrorCredentialsAuthentication::CreateChannel(
    std::string const &, grpc::ChannelArguments const &) {
  return grpc::CreateCustomChannel("error:///",
                                   grpc::InsecureChannelCredentials(),
                                   grpc::ChannelArguments());
}

ContextFuture GrpcErrorCredentialsAuthentication::AsyncConfigureContext(
    std::shared_ptr<grpc::ClientContext>) {
  return ReadyError(status_);
}

GrpcCallCredentialsAuthentication::GrpcCallCredentialsAuthentication(
    std::shared_ptr<grpc::CallCredentials> credentials,
    std::optional<std::string> roots)
    : credentials_(std::move(credentials)),
      ssl_(SslOptions(std::move(roots))) {}

std::shared_ptr<grpc::Channel> GrpcCallCredentialsAuthentication::CreateChannel(
    std::string const &endpoint, grpc::ChannelArguments const &arguments) {
  return SslChannel(endpoint, ssl_, arguments);
}

Status GrpcCallCredentialsAuthentication::ConfigureContext(
    grpc::ClientContext &context) {
  // gRPC reads the credentials when the call starts, so they must be set before that. The same
  // credentials object is shared by all calls of this strategy.
  context.set_credentials(credentials_);
  return {};
}

ContextFuture GrpcCallCredentialsAuthentication::AsyncConfigureContext(
    std::shared_ptr<grpc::ClientContext> context) {
  context->set_credentials(credentials_);
  return ReadyContext(std::move(context));
}

GrpcAccessTokenAuthentication::GrpcAccessTokenAuthentication(
    std::string const &token, std::optional<std::string> roots)
    : GrpcCallCredentialsAuthentication(grpc::AccessTokenCredentials(token),
                                        std::move(roots)) {}

StatusOr<std::shared_ptr<GrpcAuthenticationStrategy>>
GrpcServiceAccountAuthentication::Create(std::string const &json,
                                         std::optional<std::string> roots) {
  // gRPC takes the token lifetime in whole seconds, so one hour is passed as 3600.
  auto constexpr kLifetime = std::chrono::hours(1);
  auto credentials = grpc::ServiceAccountJWTAccessCredentials(
      json,
      std::chrono::duration_cast<std::chrono::seconds>(kLifetime).count());
  if (!credentials) {
    return InvalidArgumentError("Invalid service account key JSON",
                                KV_ERROR_INFO());
  }
  // Uses `new` because the constructor is private and `std::make_shared` could not reach it.
  return std::shared_ptr<GrpcAuthenticationStrategy>(
      new GrpcServiceAccountAuthentication(std::move(credentials),
                                           std::move(roots)));
}

GrpcApiKeyAuthentication::GrpcApiKeyAuthentication(
    std::string api_key, std::optional<std::string> roots)
    : api_key_(std::move(api_key)), ssl_(SslOptions(std::move(roots))) {}

std::shared_ptr<grpc::Channel> GrpcApiKeyAuthentication::CreateChannel(
    std::string const &endpoint, grpc::ChannelArguments const &arguments) {
  return SslChannel(endpoint, ssl_, arguments);
}

Status GrpcApiKeyAuthentication::ConfigureContext(
    grpc::ClientContext &context) {
  // Metadata is added, not replaced: configuring the same context twice would send the header
  // twice. gRPC requires the key in lower case.
  context.AddMetadata("x-korv-api-key", api_key_);
  return {};
}

ContextFuture GrpcApiKeyAuthentication::AsyncConfigureContext(
    std::shared_ptr<grpc::ClientContext> context) {
  context->AddMetadata("x-korv-api-key", api_key_);
  return ReadyContext(std::move(context));
}

GrpcTokenCredentialsAuthentication::GrpcTokenCredentialsAuthentication(
    std::shared_ptr<oauth2_internal::Credentials> credentials,
    std::optional<std::string> roots)
    : credentials_(std::move(credentials)),
      ssl_(SslOptions(std::move(roots))) {}

std::shared_ptr<grpc::Channel>
GrpcTokenCredentialsAuthentication::CreateChannel(
    std::string const &endpoint, grpc::ChannelArguments const &arguments) {
  return SslChannel(endpoint, ssl_, arguments);
}

// Asks for a token on every call and wraps it in call credentials, building a new object just when
// the text changes. For the tokens "first", "first", "second" it builds two objects.
StatusOr<std::shared_ptr<grpc::CallCredentials>>
GrpcTokenCredentialsAuthentication::CurrentCallCredentials() {
  if (!credentials_) {
    return InternalError("no token credentials", KV_ERROR_INFO());
  }
  auto token = credentials_->GetToken(std::chrono::system_clock::now());
  if (!token) return std::move(token).status();
  // The token request above runs outside the lock, so a slow one does not block other callers
  // here, and `credentials_` must accept concurrent requests. The lock guards `token_` and
  // `call_credentials_`, which have to change together.
  std::lock_guard<std::mutex> lk(mu_);
  // The null test covers the first call, when `token_` is still empty and comparing texts alone
  // could match an empty token and return a null pointer.
  if (!call_credentials_ || token_ != token->token) {
    call_credentials_ = grpc::AccessTokenCredentials(token->token);
    token_ = token->token;
  }
  return call_credentials_;
}

Status GrpcTokenCredentialsAuthentication::ConfigureContext(
    grpc::ClientContext &context) {
  auto call = CurrentCallCredentials();
  if (!call) return std::move(call).status();
  context.set_credentials(*std::move(call));
  return {};
}

// The future is ready on return, but the token request runs synchronously in the calling thread
// and can block it. On failure the context is left unchanged and is not handed back.
ContextFuture GrpcTokenCredentialsAuthentication::AsyncConfigureContext(
    std::shared_ptr<grpc::ClientContext> context) {
  auto call = CurrentCallCredentials();
  if (!call) return ReadyError(std::move(call).status());
  context->set_credentials(*std::move(call));
  return ReadyContext(std::move(context));
}

StatusOr<std::optional<std::string>> ReadCARootsFile(Options const &options) {
  // A missing option is a success without a value, which callers must tell apart from a failed
  // read.
  if (!options.has<CARootsFilePathOption>())
    return std::optional<std::string>();
  auto const &path = options.get<CARootsFilePathOption>();
  auto read = ReadCappedFile(path, kMaxCredentialsFileBytes);
  if (read.error != FileReadError::kNone) {
    return UnknownError("Cannot open CA certificate file " + path,
                        KV_ERROR_INFO());
  }
  return std::optional<std::string>(std::move(read.contents));
}

std::shared_ptr<GrpcAuthenticationStrategy> CreateAuthenticationStrategy(
    CompletionQueue cq, Options const &options) {
  // An option that is present but holds a null pointer counts as absent and falls through to the
  // channel credentials.
  if (options.has<UnifiedCredentialsOption>() &&
      options.get<UnifiedCredentialsOption>()) {
    // This copy of the shared pointer keeps the credentials alive while they are dispatched by
    // reference.
    auto credentials = options.get<UnifiedCredentialsOption>();
    return CreateAuthenticationStrategy(*credentials, std::move(cq), options);
  }
  auto channel_credentials = options.get<GrpcCredentialOption>();
  if (!channel_credentials) {
    // gRPC would make a channel whose calls all fail; fail them here with
    // the same meaning and without a channel.
    return ErrorStrategy(InvalidArgumentError(
        "grpc::ChannelCredentials argument is null.", KV_ERROR_INFO()));
  }
  return std::make_shared<GrpcChannelCredentialsAuthentication>(
      std::move(channel_credentials));
}

std::shared_ptr<GrpcAuthenticationStrategy> CreateAuthenticationStrategy(
    Credentials const &credentials, CompletionQueue cq, Options options) {
  Visitor visitor(std::move(cq), std::move(options));
  CredentialsVisitor::dispatch(credentials, visitor);
  auto result = std::move(visitor).result();
  // Guards callers against a null strategy if a kind's visit leaves no result.
  if (!result) {
    return ErrorStrategy(InternalError(
        "credentials kind without a gRPC strategy", KV_ERROR_INFO()));
  }
  return result;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
