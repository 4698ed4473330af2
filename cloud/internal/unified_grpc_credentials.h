// Authentication of gRPC channels and calls from the unified credentials.
//
// Each gRPC connection owns one `GrpcAuthenticationStrategy`: it creates
// the connection's channel and prepares every call's context (call
// credentials, the API-key header, or a failure returned before anything
// is sent). `CreateAuthenticationStrategy` picks the strategy for the
// configuration in `UnifiedCredentialsOption`; it never fails, a
// configuration that cannot serve gRPC becomes a strategy whose calls all
// fail with the reason.
#ifndef KORVEL_CLOUD_INTERNAL_UNIFIED_GRPC_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_UNIFIED_GRPC_CREDENTIALS_H

#include <grpcpp/grpcpp.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/completion_queue.h"
#include "cloud/credentials.h"
#include "cloud/future.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

class GrpcAuthenticationStrategy {
 public:
  virtual ~GrpcAuthenticationStrategy() = default;
  virtual std::shared_ptr<grpc::Channel> CreateChannel(
      std::string const &endpoint, grpc::ChannelArguments const &arguments) = 0;
  // True when every call must pass through `ConfigureContext` or
  // `AsyncConfigureContext` before it starts.
  virtual bool RequiresConfigureContext() const = 0;
  virtual Status ConfigureContext(grpc::ClientContext &context) = 0;
  // Yields the same context once configured. Only the impersonation
  // strategy may leave the future pending (while it waits for a token).
  virtual future<StatusOr<std::shared_ptr<grpc::ClientContext>>>
  AsyncConfigureContext(std::shared_ptr<grpc::ClientContext> context) = 0;
};

// Channel credentials that carry everything; calls need no set-up.
class GrpcChannelCredentialsAuthentication : public GrpcAuthenticationStrategy {
 public:
  explicit GrpcChannelCredentialsAuthentication(
      std::shared_ptr<grpc::ChannelCredentials> credentials)
      : credentials_(std::move(credentials)) {}
  std::shared_ptr<grpc::Channel> CreateChannel(
      std::string const &endpoint,
      grpc::ChannelArguments const &arguments) override;
  bool RequiresConfigureContext() const override { return false; }
  Status ConfigureContext(grpc::ClientContext &) override { return {}; }
  future<StatusOr<std::shared_ptr<grpc::ClientContext>>> AsyncConfigureContext(
      std::shared_ptr<grpc::ClientContext> context) override;

 private:
  std::shared_ptr<grpc::ChannelCredentials> credentials_;
};

// Every call fails with the held status before it is sent; the channel
// points nowhere.
class GrpcErrorCredentialsAuthentication : public GrpcAuthenticationStrategy {
 public:
  explicit GrpcErrorCredentialsAuthentication(
      ErrorCredentialsConfig const &cfg);
  std::shared_ptr<grpc::Channel> CreateChannel(
      std::string const &endpoint,
      grpc::ChannelArguments const &arguments) override;
  bool RequiresConfigureContext() const override { return true; }
  Status ConfigureContext(grpc::ClientContext &) override { return status_; }
  future<StatusOr<std::shared_ptr<grpc::ClientContext>>> AsyncConfigureContext(
      std::shared_ptr<grpc::ClientContext> context) override;

 private:
  Status status_;
};

// An SSL channel (custom roots when given) and fixed call credentials set
// on every call.
class GrpcCallCredentialsAuthentication : public GrpcAuthenticationStrategy {
 public:
  std::shared_ptr<grpc::Channel> CreateChannel(
      std::string const &endpoint,
      grpc::ChannelArguments const &arguments) override;
  bool RequiresConfigureContext() const override { return true; }
  Status ConfigureContext(grpc::ClientContext &context) override;
  future<StatusOr<std::shared_ptr<grpc::ClientContext>>> AsyncConfigureContext(
      std::shared_ptr<grpc::ClientContext> context) override;

 protected:
  GrpcCallCredentialsAuthentication(
      std::shared_ptr<grpc::CallCredentials> credentials,
      std::optional<std::string> roots);

 private:
  std::shared_ptr<grpc::CallCredentials> credentials_;
  grpc::SslCredentialsOptions ssl_;
};

// The fixed token of an access-token configuration.
class GrpcAccessTokenAuthentication : public GrpcCallCredentialsAuthentication {
 public:
  GrpcAccessTokenAuthentication(std::string const &token,
                                std::optional<std::string> roots);
};

// A self-signed JWT per call from a service-account key. Use `Create`,
// which refuses key text gRPC cannot use.
class GrpcServiceAccountAuthentication
    : public GrpcCallCredentialsAuthentication {
 public:
  static StatusOr<std::shared_ptr<GrpcAuthenticationStrategy>> Create(
      std::string const &json, std::optional<std::string> roots);

 private:
  GrpcServiceAccountAuthentication(std::shared_ptr<grpc::CallCredentials> c,
                                   std::optional<std::string> roots)
      : GrpcCallCredentialsAuthentication(std::move(c), std::move(roots)) {}
};

// The "x-korv-api-key" header on every call over an SSL channel.
class GrpcApiKeyAuthentication : public GrpcAuthenticationStrategy {
 public:
  GrpcApiKeyAuthentication(std::string api_key,
                           std::optional<std::string> roots);
  std::shared_ptr<grpc::Channel> CreateChannel(
      std::string const &endpoint,
      grpc::ChannelArguments const &arguments) override;
  bool RequiresConfigureContext() const override { return true; }
  Status ConfigureContext(grpc::ClientContext &context) override;
  future<StatusOr<std::shared_ptr<grpc::ClientContext>>> AsyncConfigureContext(
      std::shared_ptr<grpc::ClientContext> context) override;

 private:
  std::string api_key_;
  grpc::SslCredentialsOptions ssl_;
};

// Tokens from the library's own token credentials (mapped once from the
// configuration), asked for on every call and sent as access-token call
// credentials. A failed token request is the call's status and nothing is
// sent. The call credentials object is reused while the token is unchanged.
class GrpcTokenCredentialsAuthentication : public GrpcAuthenticationStrategy {
 public:
  GrpcTokenCredentialsAuthentication(
      std::shared_ptr<oauth2_internal::Credentials> credentials,
      std::optional<std::string> roots);
  std::shared_ptr<grpc::Channel> CreateChannel(
      std::string const &endpoint,
      grpc::ChannelArguments const &arguments) override;
  bool RequiresConfigureContext() const override { return true; }
  Status ConfigureContext(grpc::ClientContext &context) override;
  future<StatusOr<std::shared_ptr<grpc::ClientContext>>> AsyncConfigureContext(
      std::shared_ptr<grpc::ClientContext> context) override;

 private:
  StatusOr<std::shared_ptr<grpc::CallCredentials>> CurrentCallCredentials();

  std::shared_ptr<oauth2_internal::Credentials> credentials_;
  grpc::SslCredentialsOptions ssl_;
  std::mutex mu_;
  std::string token_;
  std::shared_ptr<grpc::CallCredentials> call_credentials_;
};

// The metadata server's tokens.
class GrpcComputeEngineAuthentication
    : public GrpcTokenCredentialsAuthentication {
 public:
  using GrpcTokenCredentialsAuthentication::GrpcTokenCredentialsAuthentication;
};

// The tokens of the default credentials found in the environment.
class GrpcDefaultCredentialsAuthentication
    : public GrpcTokenCredentialsAuthentication {
 public:
  using GrpcTokenCredentialsAuthentication::GrpcTokenCredentialsAuthentication;
};

// No value without `CARootsFilePathOption`; else the file's content, or
// UNKNOWN "Cannot open CA certificate file <path>" when it cannot be read
// (never a silent fall-back to gRPC's default roots).
StatusOr<std::optional<std::string>> ReadCARootsFile(Options const &options);

std::shared_ptr<GrpcAuthenticationStrategy> CreateAuthenticationStrategy(
    CompletionQueue cq, Options const &options);
std::shared_ptr<GrpcAuthenticationStrategy> CreateAuthenticationStrategy(
    Credentials const &credentials, CompletionQueue cq, Options options);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_UNIFIED_GRPC_CREDENTIALS_H
