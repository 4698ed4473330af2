/*
 * Turns an impersonation configuration into per-call credentials. A call enters through
 * ConfigureContext or AsyncConfigureContext and asks the cache for a token. The cache was built
 * over an ImpersonationTokenSource, which sends the IAM request through a stub authenticated by
 * the base credentials. The token then returns through CallCredentialsForToken, where both kinds
 * of call meet, and is set on the client context. The last token and its credentials object are
 * shared by all callers and guarded by mu_.
 */
#include "cloud/internal/grpc_impersonate_service_account.h"

#include <atomic>
#include <utility>

#include "cloud/internal/make_status.h"
#include "cloud/internal/minimal_iam_credentials_stub.h"
#include "cloud/internal/time_utils.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace internal {

namespace {

namespace iamc = ::korvel::iam::credentials::v1;

using ContextOr = StatusOr<std::shared_ptr<grpc::ClientContext>>;

// Sends the fixed request on every refresh and turns the answer into a
// token.
class ImpersonationTokenSource {
 public:
  ImpersonationTokenSource(std::shared_ptr<MinimalIamCredentialsStub> stub,
                           iamc::GenerateAccessTokenRequest request)
      : stub_(std::move(stub)),
        request_(std::move(request)),
        warned_(std::make_shared<std::atomic<bool>>(false)) {}

  future<StatusOr<AccessToken>> operator()(CompletionQueue& cq) const {
    auto context = std::make_shared<grpc::ClientContext>();
    context->set_deadline(std::chrono::system_clock::now() +
                          kImpersonationTokenWait);
    // The continuation captures the shared flag and not this, so it can still run after the source
    // object is gone.
    return stub_->AsyncGenerateAccessToken(cq, std::move(context), request_)
        .then([warned = warned_](
                  future<StatusOr<iamc::GenerateAccessTokenResponse>> f)
                  -> StatusOr<AccessToken> {
          auto response = f.get();
          if (!response) return std::move(response).status();
          // The order of the two tests matters: exchange runs only for an answer without an
          // expiry, so normal answers do not use up the one warning. It returns the previous
          // value, so of two such answers arriving together just one sees false and logs.
          if (!response->has_expire_time() &&
              !warned->exchange(true)) {
            KV_LOG(WARNING)
                << "The IAM credentials service answered an access token "
                   "without an expiry time; it is used once and every later "
                   "call asks for a new one";
          }
          AccessToken token;
          token.token = std::move(*response->mutable_access_token());
          // An absent expire_time reads as the default message, zero seconds and zero nanos. That
          // is the Unix epoch, long past, which is why such a token counts as expired.
          token.expiration = TimestampToTimePoint(response->expire_time());
          return token;
        });
  }

 private:
  std::shared_ptr<MinimalIamCredentialsStub> stub_;
  iamc::GenerateAccessTokenRequest request_;
  // Held by pointer because std::atomic cannot be copied; copies of the source and pending
  // continuations then share one flag.
  std::shared_ptr<std::atomic<bool>> warned_;
};

}  // namespace

AsyncTokenSource MakeImpersonationTokenSource(
    ImpersonateServiceAccountConfig const& config, CompletionQueue cq,
    Options options) {
  // Must come before the strategy is created, because options is moved from there.
  auto iam_options = MakeMinimalIamCredentialsOptions(options);
  std::shared_ptr<GrpcAuthenticationStrategy> base;
  if (config.base_credentials()) {
    base = CreateAuthenticationStrategy(*config.base_credentials(),
                                        std::move(cq), std::move(options));
  } else {
    // A missing base does not fail construction; the InvalidArgument error travels inside the
    // strategy given to the stub.
    base = std::make_shared<GrpcErrorCredentialsAuthentication>(
        ErrorCredentialsConfig(InvalidArgumentError(
            "impersonation without base credentials", KV_ERROR_INFO())));
  }
  auto stub = MakeMinimalIamCredentialsStub(std::move(base), iam_options);

  iamc::GenerateAccessTokenRequest request;
  request.set_name("projects/-/serviceAccounts/" +
                   config.target_service_account());
  for (auto const& d : config.delegates()) request.add_delegates(d);
  for (auto const& s : config.scopes()) request.add_scope(s);
  // The count goes into the seconds field unconverted, so the configured lifetime has to be in
  // whole seconds; the default one yields 3600.
  request.mutable_lifetime()->set_seconds(config.lifetime().count());
  request.mutable_lifetime()->set_nanos(0);
  return ImpersonationTokenSource(std::move(stub), std::move(request));
}

StatusOr<std::shared_ptr<GrpcImpersonateServiceAccount>>
GrpcImpersonateServiceAccount::Make(
    CompletionQueue cq, ImpersonateServiceAccountConfig const& config,
    Options const& options) {
  // Read first, so an unreadable file returns before a source or cache exists.
  auto roots = ReadCARootsFile(options);
  if (!roots) return std::move(roots).status();
  // Passes a copy of cq, since the next statement moves it into the cache.
  auto source = MakeImpersonationTokenSource(config, cq, options);
  auto cache = GrpcAsyncAccessTokenCache::Make(std::move(cq), std::move(source));
  // The constructor is private, which rules out std::make_shared. The object must be owned by a
  // shared_ptr, or shared_from_this in AsyncConfigureContext would throw.
  return std::shared_ptr<GrpcImpersonateServiceAccount>(
      new GrpcImpersonateServiceAccount(std::move(cache), *std::move(roots)));
}

GrpcImpersonateServiceAccount::GrpcImpersonateServiceAccount(
    std::shared_ptr<GrpcAsyncAccessTokenCache> c,
    std::optional<std::string> roots)
    : cache_(std::move(c)) {
  if (roots) ssl_.pem_root_certs = *std::move(roots);
}

std::shared_ptr<grpc::Channel> GrpcImpersonateServiceAccount::CreateChannel(
    std::string const& endpoint, grpc::ChannelArguments const& arguments) {
  // The channel carries only the TLS settings; tokens are added per call. ssl_ is not written
  // after construction, so no lock is taken.
  return grpc::CreateCustomChannel(endpoint, grpc::SslCredentials(ssl_),
                                   arguments);
}

Status GrpcImpersonateServiceAccount::ConfigureContext(
    grpc::ClientContext& context) {
  auto const now = std::chrono::system_clock::now();
  auto deadline = context.deadline();
  // gRPC reports an unset deadline as the maximum time point. Such a call starting at 12:00:00
  // stops waiting for its token at 12:01:00, while the context's own deadline stays unset.
  if (deadline == std::chrono::system_clock::time_point::max()) {
    deadline = now + kImpersonationTokenWait;
  }
  auto token = cache_->GetToken(now, deadline);
  if (!token) return std::move(token).status();
  context.set_credentials(CallCredentialsForToken(std::move(token->token)));
  return {};
}

future<ContextOr> GrpcImpersonateServiceAccount::AsyncConfigureContext(
    std::shared_ptr<grpc::ClientContext> context) {
  // A strong pointer here would keep the strategy, and the cache it owns, alive until the token
  // arrives. With the weak one the strategy can be destroyed meanwhile, and the continuation then
  // drops the token result.
  std::weak_ptr<GrpcImpersonateServiceAccount> weak = shared_from_this();
  return cache_->AsyncGetToken(std::chrono::system_clock::now())
      .then([weak, context = std::move(context)](
                future<StatusOr<AccessToken>> f) mutable -> ContextOr {
        auto self = weak.lock();
        if (!self) return UnknownError("lost reference", KV_ERROR_INFO());
        return self->AttachTokenToContext(std::move(context), f.get());
      });
}

StatusOr<std::shared_ptr<grpc::ClientContext>>
GrpcImpersonateServiceAccount::AttachTokenToContext(
    std::shared_ptr<grpc::ClientContext> context, StatusOr<AccessToken> token) {
  // On failure the context is left untouched and only the status is returned.
  if (!token) return std::move(token).status();
  context->set_credentials(CallCredentialsForToken(std::move(token->token)));
  return context;
}

std::shared_ptr<grpc::CallCredentials>
GrpcImpersonateServiceAccount::CallCredentialsForToken(std::string token) {
  // The lock spans comparison and replacement, so the token text and its credentials object change
  // together. For tokens A, A, B the first call creates an object, the second reuses it and the
  // third replaces it; calls still holding the old object keep it alive through their own pointer.
  std::lock_guard<std::mutex> lk(mu_);
  if (!call_credentials_ || token != last_token_) {
    call_credentials_ = grpc::AccessTokenCredentials(token);
    last_token_ = std::move(token);
  }
  return call_credentials_;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
