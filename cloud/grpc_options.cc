#include "cloud/grpc_options.h"

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/make_status.h"

#include "absl/strings/str_join.h"
#include <grpc/grpc.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// RFC 3986 userinfo: everything but the unreserved characters is encoded,
// so that ':', '@', '/' and '%' in a name or password cannot change the
// meaning of the URL.
std::string PercentEncode(std::string const& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                      c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::optional<int> GetIntChannelArgument(grpc::ChannelArguments const& args,
                                         std::string const& key) {
  grpc_channel_args c_args;
  args.SetChannelArgs(&c_args);
  for (std::size_t i = 0; i != c_args.num_args; ++i) {
    auto const& arg = c_args.args[i];
    if (arg.key == nullptr || key != arg.key) continue;
    if (arg.type != GRPC_ARG_INTEGER) return std::nullopt;
    return arg.value.integer;
  }
  return std::nullopt;
}

StatusOr<std::string> MakeGrpcProxyUrl(ProxyConfig const& proxy) {
  if (proxy.hostname().empty()) return std::string();
  // gRPC decodes the user information before it looks for the "@" that ends
  // it, and ignores the proxy (connecting directly) when it finds two; its
  // basic authentication splits at the first ":". Such credentials cannot
  // be carried: refuse them rather than bypass the proxy.
  if (proxy.username().find_first_of("@:") != std::string::npos ||
      proxy.password().find('@') != std::string::npos) {
    return InvalidArgumentError(
        "ProxyOption: the proxy user name or password holds a character that "
        "the gRPC proxy support cannot carry (\"@\" in either, \":\" in "
        "the user name)",
        KV_ERROR_INFO());
  }
  // gRPC speaks to the proxy in plain HTTP (CONNECT) and refuses any other
  // scheme; the configured scheme is for the REST transport.
  std::string url = "http://";
  if (!proxy.username().empty()) url += PercentEncode(proxy.username());
  if (!proxy.password().empty()) url += ":" + PercentEncode(proxy.password());
  if (!proxy.username().empty() || !proxy.password().empty()) url += "@";
  url += proxy.hostname();
  if (!proxy.port().empty()) url += ":" + proxy.port();
  return url;
}

StatusOr<grpc::ChannelArguments> MakeChannelArguments(Options const& opts) {
  auto proxy = MakeGrpcProxyUrl(opts.get<ProxyOption>());
  if (!proxy) return std::move(proxy).status();
  grpc::ChannelArguments args;
  if (opts.has<GrpcChannelArgumentsNativeOption>()) {
    args = opts.get<GrpcChannelArgumentsNativeOption>();
  }
  for (auto const& kv : opts.get<GrpcChannelArgumentsOption>()) {
    args.SetString(kv.first, kv.second);
  }
  auto const& products = opts.get<UserAgentProductsOption>();
  if (!products.empty()) {
    args.SetUserAgentPrefix(absl::StrJoin(products, " "));
  }
  if (!GetIntChannelArgument(args, GRPC_ARG_KEEPALIVE_TIME_MS)) {
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, kDefaultKeepaliveTimeMs);
  }
  if (!GetIntChannelArgument(args, GRPC_ARG_KEEPALIVE_TIMEOUT_MS)) {
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, kDefaultKeepaliveTimeoutMs);
  }
  if (!proxy->empty()) args.SetString(GRPC_ARG_HTTP_PROXY, *proxy);
  return args;
}

Options DefaultGrpcOptions(Options opts) {
  if (!opts.has<GrpcCredentialOption>() &&
      !opts.has<UnifiedCredentialsOption>()) {
    opts.set<UnifiedCredentialsOption>(MakeKorvelDefaultCredentials(Options{}));
  }
  if (!opts.has<GrpcTracingOptionsOption>()) {
    opts.set<GrpcTracingOptionsOption>(DefaultTracingOptions());
  }
  return opts;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
