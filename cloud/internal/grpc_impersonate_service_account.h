// gRPC authentication as an impersonated service account.
//
// `GrpcImpersonateServiceAccount` asks the IAM credentials service (over
// gRPC, authenticated with the strategy of the base credentials) for access
// tokens of the target account, keeps them in a `GrpcAsyncAccessTokenCache`
// and sets the current one on every call as access-token call credentials.
// One call-credentials object serves every call while the token text stays
// the same.
//
// A synchronous call waits for a token at most until its own deadline (60 s
// when it has none); each IAM request has a deadline of 60 s, so a hung
// request ends and the next call starts another.
#ifndef KORVEL_CLOUD_INTERNAL_GRPC_IMPERSONATE_SERVICE_ACCOUNT_H
#define KORVEL_CLOUD_INTERNAL_GRPC_IMPERSONATE_SERVICE_ACCOUNT_H

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/grpc_async_access_token_cache.h"
#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/options.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// How long a call without a deadline waits for a token, and how long one
// IAM token request may take.
inline constexpr std::chrono::seconds kImpersonationTokenWait{60};

class GrpcImpersonateServiceAccount
    : public GrpcAuthenticationStrategy,
      public std::enable_shared_from_this<GrpcImpersonateServiceAccount> {
 public:
  // Fails only when `CARootsFilePathOption` names a file that cannot be
  // read. Sends nothing yet.
  static StatusOr<std::shared_ptr<GrpcImpersonateServiceAccount>> Make(
      CompletionQueue cq, ImpersonateServiceAccountConfig const& config,
      Options const& options);

  std::shared_ptr<grpc::Channel> CreateChannel(
      std::string const& endpoint,
      grpc::ChannelArguments const& arguments) override;
  bool RequiresConfigureContext() const override { return true; }
  Status ConfigureContext(grpc::ClientContext& context) override;
  future<StatusOr<std::shared_ptr<grpc::ClientContext>>> AsyncConfigureContext(
      std::shared_ptr<grpc::ClientContext> context) override;

 private:
  GrpcImpersonateServiceAccount(std::shared_ptr<GrpcAsyncAccessTokenCache> c,
                                std::optional<std::string> roots);

  std::shared_ptr<grpc::CallCredentials> CallCredentialsForToken(
      std::string token);
  StatusOr<std::shared_ptr<grpc::ClientContext>> AttachTokenToContext(
      std::shared_ptr<grpc::ClientContext> context,
      StatusOr<AccessToken> token);

  std::shared_ptr<GrpcAsyncAccessTokenCache> cache_;
  std::mutex mu_;
  std::string last_token_;
  std::shared_ptr<grpc::CallCredentials> call_credentials_;
  grpc::SslCredentialsOptions ssl_;
};

// The cache's source: each call sends one GenerateAccessToken request for
// the configuration's target account, delegates, scopes and lifetime. An
// answer without `expire_time` counts as expired at once (logged once per
// source at WARNING).
AsyncTokenSource MakeImpersonationTokenSource(
    ImpersonateServiceAccountConfig const& config, CompletionQueue cq,
    Options options);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_GRPC_IMPERSONATE_SERVICE_ACCOUNT_H
