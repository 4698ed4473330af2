// Options of the gRPC-based clients and the functions that turn them into
// gRPC settings for a new channel.
//
// `internal::MakeChannelArguments` builds the arguments of a new channel
// (caller-supplied native and string arguments, the user-agent prefix,
// keepalive defaults and the proxy). `internal::DefaultGrpcOptions` adds
// the defaults every gRPC connection relies on (credentials and the debug
// text layout of its logging decorators).
#ifndef KORVEL_CLOUD_GRPC_OPTIONS_H
#define KORVEL_CLOUD_GRPC_OPTIONS_H

#include "cloud/options.h"
#include "cloud/proxy_config.h"
#include "cloud/status_or.h"
#include "cloud/tracing_options.h"

#include <grpcpp/client_context.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace korvel {
namespace cloud {

// Raw channel credentials; used only when no unified credentials are given.
struct GrpcCredentialOption {
  using Type = std::shared_ptr<grpc::ChannelCredentials>;
};

// Number of channels a connection opens.
struct GrpcNumChannelsOption {
  using Type = int;
};

// String channel arguments, applied in key order.
struct GrpcChannelArgumentsOption {
  using Type = std::map<std::string, std::string>;
};

// Native channel arguments, the starting set of every new channel.
struct GrpcChannelArgumentsNativeOption {
  using Type = grpc::ChannelArguments;
};

// The layout of the debug text written by the gRPC logging decorators.
struct GrpcTracingOptionsOption {
  using Type = TracingOptions;
};

// The compression algorithm of each call.
struct GrpcCompressionAlgorithmOption {
  using Type = grpc_compression_algorithm;
};

namespace internal {

// Called with the context of every call attempt.
struct GrpcSetupOption {
  using Type = std::function<void(grpc::ClientContext&)>;
};

// Called with the context of every long-running-operation poll or cancel.
struct GrpcSetupPollOption {
  using Type = std::function<void(grpc::ClientContext&)>;
};

constexpr int kDefaultKeepaliveTimeMs = 24 * 60 * 60 * 1000;
constexpr int kDefaultKeepaliveTimeoutMs = 60 * 1000;

// The arguments of a new channel made from `opts`, or INVALID_ARGUMENT when
// the proxy of `ProxyOption` cannot be used by gRPC (the channel must then
// not be made: it would connect directly).
StatusOr<grpc::ChannelArguments> MakeChannelArguments(Options const& opts);

// The value of the first argument named `key`, when it is an integer.
std::optional<int> GetIntChannelArgument(grpc::ChannelArguments const& args,
                                         std::string const& key);

// "http://[user[:password]@]host[:port]", with user name and password
// percent-encoded; empty when no proxy host is configured. gRPC reaches
// every proxy over plain HTTP, whatever scheme the configuration names.
// INVALID_ARGUMENT naming `ProxyOption` for a user name or password that
// gRPC cannot carry ("@" in either, ":" in the user name). The result may
// hold a password: never log it.
StatusOr<std::string> MakeGrpcProxyUrl(ProxyConfig const& proxy);

// Adds the defaults of every gRPC connection: application default
// credentials when no credentials are given, and the tracing options from
// the environment when none are given.
Options DefaultGrpcOptions(Options opts);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_GRPC_OPTIONS_H
