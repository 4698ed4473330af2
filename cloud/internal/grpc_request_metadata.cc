#include "cloud/internal/grpc_request_metadata.h"

#include "cloud/common_options.h"

#include <grpc/compression.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

std::string ToString(grpc::string_ref s) { return std::string(s.data(), s.size()); }

}  // namespace

void SetRequestMetadata(grpc::ClientContext& context, Options const& opts,
                        std::multimap<std::string, std::string> const& fixed,
                        std::string const& api_client_header) {
  for (auto const& kv : fixed) context.AddMetadata(kv.first, kv.second);
  context.AddMetadata("x-korv-api-client", api_client_header);
  if (opts.has<UserProjectOption>()) {
    context.AddMetadata("x-korv-user-project", opts.get<UserProjectOption>());
  }
  auto const& authority = opts.get<AuthorityOption>();
  if (!authority.empty()) context.set_authority(authority);
  for (auto const& kv : opts.get<CustomHeadersOption>()) {
    context.AddMetadata(kv.first, kv.second);
  }
  if (opts.has<UserIpOption>() && !opts.has<QuotaUserOption>()) {
    context.AddMetadata("x-korv-user-ip", opts.get<UserIpOption>());
  }
  if (opts.has<QuotaUserOption>()) {
    context.AddMetadata("x-korv-quota-user", opts.get<QuotaUserOption>());
  }
  if (opts.has<FieldMaskOption>()) {
    context.AddMetadata("x-korv-fieldmask", opts.get<FieldMaskOption>());
  }
}

RpcMetadata GetRequestMetadataFromContext(grpc::ClientContext const& context,
                                          bool is_client_origin) {
  RpcMetadata metadata;
  metadata.headers.emplace(":grpc-context-peer", context.peer());
  char const* algorithm = nullptr;
  if (grpc_compression_algorithm_name(context.compression_algorithm(),
                                      &algorithm) == 0 ||
      algorithm == nullptr) {
    algorithm = "unknown";
  }
  metadata.headers.emplace(":grpc-context-compression-algorithm", algorithm);
  if (is_client_origin) return metadata;
  for (auto const& kv : context.GetServerInitialMetadata()) {
    metadata.headers.emplace(ToString(kv.first), ToString(kv.second));
  }
  for (auto const& kv : context.GetServerTrailingMetadata()) {
    metadata.trailers.emplace(ToString(kv.first), ToString(kv.second));
  }
  return metadata;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
