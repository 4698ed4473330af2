/*
 * Builds the gRPC client that asks the IAM credentials service for access tokens and blob
 * signatures. A call passes through optional tracing, optional logging and the metadata layer
 * before the innermost class authenticates the `grpc::ClientContext` and starts the RPC. Tracing,
 * metadata and authentication all write to that one context, so they must finish with it before
 * the RPC begins. A failure found by any layer comes back as the `Status` in the result. The stub
 * factory uses the endpoint and authority exactly as its options give them; settling those is a
 * separate, earlier step in the options function.
 */
#include "cloud/internal/minimal_iam_credentials_stub.h"

#include <grpc/grpc.h>
#include <grpc/grpc_security_constants.h>

#include <chrono>
#include <string>
#include <utility>

#include "absl/strings/match.h"
#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/api_client_header.h"
#include "cloud/internal/async_rpc_details.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/debug_string.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/grpc_opentelemetry.h"
#include "cloud/internal/grpc_request_metadata.h"
#include "cloud/internal/log_wrapper.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/opentelemetry_propagator.h"
#include "cloud/internal/service_endpoint.h"
#include "cloud/internal/url_encode.h"
#include "cloud/log.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace internal {

namespace {

namespace iamc = ::korvel::iam::credentials::v1;

using TokenResponse = StatusOr<iamc::GenerateAccessTokenResponse>;
using ContextOr = StatusOr<std::shared_ptr<grpc::ClientContext>>;

// Used for span names only. The method is passed separately, so there is no slash here; a finished
// span reads `korvel.iam.credentials.v1.IAMCredentials/SignBlob`.
constexpr char kIamCredentialsService[] =
    "korvel.iam.credentials.v1.IAMCredentials";

// The innermost layer: it authenticates the context and then issues the RPC. Both members are
// shared pointers, so a pending call can keep the gRPC stub alive after this object is gone.
class MinimalIamCredentialsImpl : public MinimalIamCredentialsStub {
 public:
  MinimalIamCredentialsImpl(
      std::shared_ptr<GrpcAuthenticationStrategy> auth,
      std::shared_ptr<iamc::IAMCredentials::StubInterface> stub)
      : auth_(std::move(auth)), stub_(std::move(stub)) {}

  future<TokenResponse> AsyncGenerateAccessToken(
      CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
      iamc::GenerateAccessTokenRequest const& request) override {
    // Everything the call needs is captured by value. `request` is only a reference to the
    // caller's message, and `start` may run after this method has returned, so capturing the
    // reference or `this` could leave it dangling.
    auto start = [cq, stub = stub_,
                  request](std::shared_ptr<grpc::ClientContext> c) {
      return StartAsyncUnaryRpc(
          cq,
          [stub](grpc::ClientContext* ctx,
                 iamc::GenerateAccessTokenRequest const& r,
                 grpc::CompletionQueue* q) {
            return stub->AsyncGenerateAccessToken(ctx, r, q);
          },
          request, std::move(c));
    };
    auto configured = auth_->AsyncConfigureContext(std::move(context));
    // A context configured at once goes straight to the call, so that
    // cancelling the returned future reaches the call.
    if (configured.wait_for(std::chrono::seconds(0)) ==
        std::future_status::ready) {
      auto ready = configured.get();
      // A configuration error becomes an already completed future, and the RPC is never started.
      if (!ready) return make_ready_future(TokenResponse(ready.status()));
      return start(*std::move(ready));
    }
    // Here configuring is still pending. The continuation itself returns a future, which is
    // flattened into the one returned, so the caller's future completes when the RPC does, or
    // earlier if configuring fails.
    return configured.then(
        [start = std::move(start)](future<ContextOr> f) mutable {
          auto ready = f.get();
          if (!ready) return make_ready_future(TokenResponse(ready.status()));
          return start(*std::move(ready));
        });
  }

  StatusOr<iamc::SignBlobResponse> SignBlob(
      grpc::ClientContext& context,
      iamc::SignBlobRequest const& request) override {
    // Credentials go onto the context before the RPC, because gRPC sends the metadata when the
    // call starts. If this fails, nothing is sent.
    auto status = auth_->ConfigureContext(context);
    if (!status.ok()) return status;
    iamc::SignBlobResponse response;
    auto rpc = stub_->SignBlob(&context, request, &response);
    // `response` is meaningful only after an OK status; otherwise the gRPC status is converted and
    // the message is dropped.
    if (!rpc.ok()) return MakeStatusFromRpcError(rpc);
    return response;
  }

 private:
  std::shared_ptr<GrpcAuthenticationStrategy> auth_;
  std::shared_ptr<iamc::IAMCredentials::StubInterface> stub_;
};

// The routing header, the api-client header and the configured authority.
// An authority that cannot be sent fails every call before it is made.
class AsyncAccessTokenGeneratorMetadata : public MinimalIamCredentialsStub {
 public:
  // The authority is checked once here and the verdict kept, as it cannot change later. The check
  // reads the member `authority_`, not the parameter, which has been moved from by then; this
  // works because `authority_` is declared before `authority_status_`.
  AsyncAccessTokenGeneratorMetadata(
      std::shared_ptr<MinimalIamCredentialsStub> child, std::string authority)
      : child_(std::move(child)),
        api_client_header_(HandCraftedLibClientHeader()),
        authority_(std::move(authority)),
        authority_status_(ValidateRequestMetadataOptions(
            Options{}.set<AuthorityOption>(authority_))) {}

  future<TokenResponse> AsyncGenerateAccessToken(
      CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
      iamc::GenerateAccessTokenRequest const& request) override {
    // Returning before the child is called means that neither credentials are fetched nor a
    // request sent for an unusable authority.
    if (!authority_status_.ok()) {
      return make_ready_future(TokenResponse(authority_status_));
    }
    SetMetadata(*context, request.name());
    return child_->AsyncGenerateAccessToken(cq, std::move(context), request);
  }

  StatusOr<iamc::SignBlobResponse> SignBlob(
      grpc::ClientContext& context,
      iamc::SignBlobRequest const& request) override {
    if (!authority_status_.ok()) return authority_status_;
    SetMetadata(context, request.name());
    return child_->SignBlob(context, request);
  }

 private:
  // Must run once per context, since `AddMetadata` appends rather than replaces. The name is
  // escaped so that its slashes cannot break up the parameter: `projects/-/serviceAccounts/x` is
  // sent as `name=projects%2F-%2FserviceAccounts%2Fx`. An empty authority leaves gRPC's default,
  // taken from the channel's target.
  void SetMetadata(grpc::ClientContext& context, std::string const& name) {
    context.AddMetadata("x-korv-request-params", "name=" + UrlEncode(name));
    context.AddMetadata("x-korv-api-client", api_client_header_);
    if (!authority_.empty()) context.set_authority(authority_);
  }

  std::shared_ptr<MinimalIamCredentialsStub> child_;
  std::string api_client_header_;
  std::string authority_;
  // Declared after `authority_` on purpose: members are initialized in declaration order and this
  // one is computed from it.
  Status authority_status_;
};

// The debug text of `message` without its bytes field `field`, followed by
// the field's size: signing payloads and signatures are never logged.
template <typename Message>
std::string TextWithBytesAsSize(Message message, std::string const& bytes,
                                char const* field,
                                TracingOptions const& options) {
  // `message` is a copy, so clearing the field leaves the caller's message whole. `field` has to
  // be the exact protobuf field name, as an unknown name clears nothing. A 14-byte payload ends
  // the text with ` payload_size=14`.
  auto const size = bytes.size();
  auto const* descriptor = message.GetDescriptor()->FindFieldByName(field);
  if (descriptor != nullptr) {
    message.GetReflection()->ClearField(&message, descriptor);
  }
  return DebugString(message, options) + " " + field +
         "_size=" + std::to_string(size);
}

class AsyncAccessTokenGeneratorLogging : public MinimalIamCredentialsStub {
 public:
  AsyncAccessTokenGeneratorLogging(
      std::shared_ptr<MinimalIamCredentialsStub> child,
      TracingOptions tracing_options)
      : child_(std::move(child)), tracing_options_(std::move(tracing_options)) {}

  future<TokenResponse> AsyncGenerateAccessToken(
      CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
      iamc::GenerateAccessTokenRequest const& request) override {
    // Taken here as a string because `__func__` inside the lambda below would name the lambda's
    // own call operator. The id is shared by both lines, so a response can be matched to its
    // request.
    std::string where = __func__;
    auto id = RequestIdForLogging();
    LogRequest(where, id, DebugString(request, tracing_options_));
    // Unlike other asynchronous calls, no line tells the future's state.
    return child_->AsyncGenerateAccessToken(cq, std::move(context), request)
        .then([where = std::move(where), id = std::move(id),
               options = tracing_options_](future<TokenResponse> f) {
          auto response = f.get();
          if (!response) {
            LogResponse(response.status(), where, id, options);
          } else {
            // Neither the token nor its expiry is written.
            KV_LOG(DEBUG) << where << "(" << id << ")"
                          << " >> response={access_token=[censored]}";
          }
          return response;
        });
  }

  StatusOr<iamc::SignBlobResponse> SignBlob(
      grpc::ClientContext& context,
      iamc::SignBlobRequest const& request) override {
    // Synchronous calls have an empty id, which gives the prefix `SignBlob() << `; the response
    // line below writes the same empty parentheses by hand.
    LogRequest(__func__, "",
               TextWithBytesAsSize(request, request.payload(), "payload",
                                   tracing_options_));
    auto response = child_->SignBlob(context, request);
    if (!response) {
      LogResponse(response.status(), __func__, "", tracing_options_);
      return response;
    }
    KV_LOG(DEBUG) << __func__ << "() >> response="
                  << TextWithBytesAsSize(*response, response->signed_blob(),
                                         "signed_blob", tracing_options_);
    return response;
  }

 private:
  std::shared_ptr<MinimalIamCredentialsStub> child_;
  TracingOptions tracing_options_;
};

class AsyncAccessTokenGeneratorTracing : public MinimalIamCredentialsStub {
 public:
  explicit AsyncAccessTokenGeneratorTracing(
      std::shared_ptr<MinimalIamCredentialsStub> child)
      : child_(std::move(child)), propagator_(MakePropagator()) {}

  future<TokenResponse> AsyncGenerateAccessToken(
      CompletionQueue& cq, std::shared_ptr<grpc::ClientContext> context,
      iamc::GenerateAccessTokenRequest const& request) override {
    auto span = MakeGrpcSpan(kIamCredentialsService, "GenerateAccessToken");
    // The span has to be active before the next line, since the injection is handed only the
    // context and propagator, not the span. The child call also runs inside this scope.
    ActiveSpanScope scope(span);
    InjectTraceContext(*context, *propagator_);
    // The context is copied, not moved as in the other decorators, because ending the span still
    // needs it once the call is done.
    auto f = child_->AsyncGenerateAccessToken(cq, context, request);
    return EndSpanOnFuture(std::move(f), std::move(context), std::move(span));
  }

  StatusOr<iamc::SignBlobResponse> SignBlob(
      grpc::ClientContext& context,
      iamc::SignBlobRequest const& request) override {
    auto span = MakeGrpcSpan(kIamCredentialsService, "SignBlob");
    ActiveSpanScope scope(span);
    InjectTraceContext(context, *propagator_);
    // The child call is an argument, so it has completed before `EndSpanWithResult` is entered.
    return EndSpanWithResult(context, std::move(span),
                             child_->SignBlob(context, request));
  }

 private:
  std::shared_ptr<MinimalIamCredentialsStub> child_;
  std::unique_ptr<opentelemetry::context::propagation::TextMapPropagator>
      propagator_;
};

// The value of `variable` when it is set and not empty.
std::optional<std::string> NonEmptyEnv(char const* variable) {
  auto value = GetEnv(variable);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

// Works on its own copy, so the caller's options stay as they were. Options other than the two
// unset here survive, among them the universe domain: `example.net` yields
// `iamcredentials.example.net`.
Options MakeMinimalIamCredentialsOptions(Options options) {
  options.unset<EndpointOption>();
  options.unset<AuthorityOption>();
  auto endpoint = NonEmptyEnv(kIamCredentialsEndpointVariable);
  options.set<EndpointOption>(
      endpoint ? *std::move(endpoint)
               : UniverseDomainEndpoint(kIamCredentialsHost, options));
  if (auto authority = NonEmptyEnv(kIamCredentialsAuthorityVariable)) {
    options.set<AuthorityOption>(*std::move(authority));
  }
  return options;
}

grpc::ChannelArguments ChannelArgumentsWithout(
    grpc::ChannelArguments const& args, std::string const& key) {
  grpc::ChannelArguments out;
  // A fresh set already names gRPC's own user agent; a prefix in front of it
  // is carried over as a prefix.
  std::string own_agent;
  {
    // `fresh` points into storage owned by `out`, so the agent is copied to a string before
    // anything changes `out`.
    grpc_channel_args fresh;
    out.SetChannelArgs(&fresh);
    for (std::size_t i = 0; i != fresh.num_args; ++i) {
      auto const& arg = fresh.args[i];
      if (arg.type == GRPC_ARG_STRING &&
          std::string(arg.key) == GRPC_ARG_PRIMARY_USER_AGENT_STRING) {
        own_agent = arg.value.string;
      }
    }
  }
  grpc_channel_args c_args;
  args.SetChannelArgs(&c_args);
  for (std::size_t i = 0; i != c_args.num_args; ++i) {
    auto const& arg = c_args.args[i];
    if (arg.key == nullptr) continue;
    std::string const name = arg.key;
    if (name == key) continue;
    switch (arg.type) {
      case GRPC_ARG_STRING: {
        std::string value = arg.value.string == nullptr ? "" : arg.value.string;
        if (name == GRPC_ARG_PRIMARY_USER_AGENT_STRING) {
          // Only gRPC's own agent, which `out` already has. This `break` leaves the switch, not
          // the loop.
          if (value == own_agent) break;
          // `SetUserAgentPrefix` puts its text and a space before the agent already in `out`.
          // Passing `driver/1.0 grpc-c++/N` whole would repeat `grpc-c++/N`, so the agent and the
          // space before it are cut, leaving `driver/1.0`.
          if (!own_agent.empty() && absl::EndsWith(value, " " + own_agent)) {
            value.resize(value.size() - own_agent.size() - 1);
          }
          out.SetUserAgentPrefix(value);
          break;
        }
        out.SetString(name, value);
        break;
      }
      case GRPC_ARG_INTEGER:
        out.SetInt(name, arg.value.integer);
        break;
      case GRPC_ARG_POINTER:
        // The vtable goes along with the pointer, because gRPC uses it to copy and destroy the
        // argument.
        out.SetPointerWithVtable(name, arg.value.pointer.p,
                                 arg.value.pointer.vtable);
        break;
    }
  }
  return out;
}

std::shared_ptr<MinimalIamCredentialsStub> MakeMinimalIamCredentialsStub(
    std::shared_ptr<GrpcAuthenticationStrategy> auth, Options const& options) {
  auto arguments = MakeChannelArguments(options);
  if (!arguments) {
    // Without its proxy the channel could reach the service another way;
    // every call reports why instead.
    auth = std::make_shared<GrpcErrorCredentialsAuthentication>(
        ErrorCredentialsConfig(arguments.status()));
    arguments = grpc::ChannelArguments();
  }
  // A target-name override set for the client's own service would make the
  // IAM host's certificate fail the check.
  auto channel = auth->CreateChannel(
      options.get<EndpointOption>(),
      ChannelArgumentsWithout(*arguments, GRPC_SSL_TARGET_NAME_OVERRIDE_ARG));
  std::shared_ptr<iamc::IAMCredentials::StubInterface> grpc_stub =
      iamc::IAMCredentials::NewStub(std::move(channel));
  // `auth` is moved only now, after it has made the channel. The same strategy makes the channel
  // and authenticates each call on it.
  return DecorateMinimalIamCredentialsStub(
      std::make_shared<MinimalIamCredentialsImpl>(std::move(auth),
                                                  std::move(grpc_stub)),
      options);
}

std::shared_ptr<MinimalIamCredentialsStub> DecorateMinimalIamCredentialsStub(
    std::shared_ptr<MinimalIamCredentialsStub> impl, Options const& options) {
  // Wrapping order matters. Metadata is innermost and unconditional, so a call refused for its
  // authority is still logged and traced when those layers are on. Tracing goes on last and is
  // therefore outermost, which puts the request's log line inside the active span.
  std::shared_ptr<MinimalIamCredentialsStub> stub =
      std::make_shared<AsyncAccessTokenGeneratorMetadata>(
          std::move(impl), options.get<AuthorityOption>());
  auto const& components = options.get<LoggingComponentsOption>();
  // Component names are matched whole: `rpc-streams` alone does not turn this logging on.
  if (components.count("auth") != 0 || components.count("rpc") != 0) {
    auto tracing = options.has<GrpcTracingOptionsOption>()
                       ? options.get<GrpcTracingOptionsOption>()
                       : TracingOptions{};
    stub = std::make_shared<AsyncAccessTokenGeneratorLogging>(std::move(stub),
                                                              tracing);
  }
  if (TracingEnabled(options)) {
    stub = std::make_shared<AsyncAccessTokenGeneratorTracing>(std::move(stub));
  }
  return stub;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
