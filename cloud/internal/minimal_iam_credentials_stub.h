// The small gRPC stub of the IAM credentials service that service-account
// impersonation uses: short-lived access tokens of a target account
// (asynchronous, on the completion queue) and signatures (synchronous).
//
// `MakeMinimalIamCredentialsStub` stacks, from the outside in, a tracing
// decorator (when tracing is on), a logging decorator (components "auth"
// or "rpc"), the metadata decorator (routing header, api-client header and
// the call's authority) and the implementation over one channel. A
// returned access token is never logged, and signing payloads and
// signatures are logged as their sizes only.
//
// The REST twin of this stub is `oauth2_internal::MinimalIamCredentialsRestStub`;
// this one speaks gRPC and takes the service's protobuf messages.
#ifndef KORVEL_CLOUD_INTERNAL_MINIMAL_IAM_CREDENTIALS_STUB_H
#define KORVEL_CLOUD_INTERNAL_MINIMAL_IAM_CREDENTIALS_STUB_H

#include <grpcpp/grpcpp.h>

#include <memory>

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/unified_grpc_credentials.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "korvel/iam/credentials/v1/iam_credentials.grpc.pb.h"

namespace korvel {
namespace cloud {
namespace internal {

class MinimalIamCredentialsStub {
 public:
  virtual ~MinimalIamCredentialsStub() = default;

  virtual future<
      StatusOr<korvel::iam::credentials::v1::GenerateAccessTokenResponse>>
  AsyncGenerateAccessToken(
      CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
      korvel::iam::credentials::v1::GenerateAccessTokenRequest const&
          request) = 0;

  virtual StatusOr<korvel::iam::credentials::v1::SignBlobResponse> SignBlob(
      grpc::ClientContext& context,
      korvel::iam::credentials::v1::SignBlobRequest const& request) = 0;
};

// The environment variables that move the stub to another endpoint and
// authority (tests reach a local fake through them).
inline constexpr char kIamCredentialsEndpointVariable[] =
    "KORVEL_CLOUD_CPP_IAM_CREDENTIALS_ENDPOINT";
inline constexpr char kIamCredentialsAuthorityVariable[] =
    "KORVEL_CLOUD_CPP_IAM_CREDENTIALS_AUTHORITY";

// `options` for the stub: the caller's `EndpointOption` and
// `AuthorityOption` are dropped. The endpoint comes from the endpoint
// variable when it is set and not empty, else it is the IAM credentials
// host of the universe domain; the authority comes from the authority
// variable when it is set and not empty, else there is none.
Options MakeMinimalIamCredentialsOptions(Options options);

// The decorated stub over a channel that `auth` makes to `EndpointOption`
// with the channel arguments of `options` (proxy, user agent, keepalive),
// except a TLS target-name override, which names another service's host.
// Channel arguments that cannot be made (an unusable proxy) fail every call
// with the reason.
std::shared_ptr<MinimalIamCredentialsStub> MakeMinimalIamCredentialsStub(
    std::shared_ptr<GrpcAuthenticationStrategy> auth, Options const& options);

// `impl` wrapped in the decorators `options` call for.
std::shared_ptr<MinimalIamCredentialsStub> DecorateMinimalIamCredentialsStub(
    std::shared_ptr<MinimalIamCredentialsStub> impl, Options const& options);

// `args` without any argument named `key`; everything else, the user-agent
// prefix included, is kept.
grpc::ChannelArguments ChannelArgumentsWithout(
    grpc::ChannelArguments const& args, std::string const& key);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_MINIMAL_IAM_CREDENTIALS_STUB_H
