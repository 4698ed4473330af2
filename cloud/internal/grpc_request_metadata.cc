#include "cloud/internal/grpc_request_metadata.h"

#include "cloud/common_options.h"
#include "cloud/internal/make_status.h"
#include "cloud/log.h"

#include <grpc/compression.h>
#include <grpc/grpc.h>
#include <grpc/slice.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

std::string ToString(grpc::string_ref s) { return std::string(s.data(), s.size()); }

// gRPC ends the process when a call starts with a header it rejects (an
// upper-case or blank in the name, a non-ASCII or control character in a
// text value). Values come from configuration, so such a header is left
// out, with a warning that names it but never shows its value.
void AddHeader(grpc::ClientContext& context, std::string const& key,
               std::string const& value) {
  auto const key_slice = grpc_slice_from_static_buffer(key.data(), key.size());
  auto const value_slice =
      grpc_slice_from_static_buffer(value.data(), value.size());
  if (grpc_header_key_is_legal(key_slice) == 0) {
    KV_LOG(WARNING) << "request header with an invalid name left out";
    return;
  }
  if (grpc_is_binary_header(key_slice) == 0 &&
      grpc_header_nonbin_value_is_legal(value_slice) == 0) {
    KV_LOG(WARNING) << "request header " << key
                    << " left out: its value has characters gRPC rejects";
    return;
  }
  context.AddMetadata(key, value);
}

bool PrintableAscii(std::string const& value) {
  for (unsigned char c : value) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool ValidHeaderName(std::string const& key) {
  if (key.empty()) return false;
  for (char c : key) {
    bool const ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

Status BadOption(char const* name, char const* what) {
  return InvalidArgumentError(std::string(name) + " " + what +
                                  " that cannot be sent as request metadata",
                              KV_ERROR_INFO());
}

}  // namespace

Status ValidateRequestMetadataOptions(Options const& opts) {
  struct Text {
    char const* name;
    bool present;
    std::string const* value;
  };
  Text const texts[] = {
      {"UserProjectOption", opts.has<UserProjectOption>(),
       &opts.get<UserProjectOption>()},
      {"UserIpOption", opts.has<UserIpOption>(), &opts.get<UserIpOption>()},
      {"QuotaUserOption", opts.has<QuotaUserOption>(), &opts.get<QuotaUserOption>()},
      {"FieldMaskOption", opts.has<FieldMaskOption>(), &opts.get<FieldMaskOption>()},
      {"AuthorityOption", opts.has<AuthorityOption>(), &opts.get<AuthorityOption>()},
  };
  for (auto const& t : texts) {
    if (t.present && !PrintableAscii(*t.value)) {
      return BadOption(t.name, "holds a value");
    }
  }
  for (auto const& product : opts.get<UserAgentProductsOption>()) {
    if (!PrintableAscii(product)) {
      return BadOption("UserAgentProductsOption", "holds a value");
    }
  }
  for (auto const& kv : opts.get<CustomHeadersOption>()) {
    if (!ValidHeaderName(kv.first)) {
      return BadOption("CustomHeadersOption", "holds a header name");
    }
    if (!PrintableAscii(kv.second)) {
      return BadOption("CustomHeadersOption", "holds a value");
    }
  }
  return {};
}

void SetRequestMetadata(grpc::ClientContext& context, Options const& opts,
                        std::multimap<std::string, std::string> const& fixed,
                        std::string const& api_client_header) {
  for (auto const& kv : fixed) AddHeader(context, kv.first, kv.second);
  AddHeader(context, "x-korv-api-client", api_client_header);
  if (opts.has<UserProjectOption>()) {
    AddHeader(context, "x-korv-user-project", opts.get<UserProjectOption>());
  }
  auto const& authority = opts.get<AuthorityOption>();
  if (!authority.empty()) context.set_authority(authority);
  for (auto const& kv : opts.get<CustomHeadersOption>()) {
    AddHeader(context, kv.first, kv.second);
  }
  if (opts.has<UserIpOption>() && !opts.has<QuotaUserOption>()) {
    AddHeader(context, "x-korv-user-ip", opts.get<UserIpOption>());
  }
  if (opts.has<QuotaUserOption>()) {
    AddHeader(context, "x-korv-quota-user", opts.get<QuotaUserOption>());
  }
  if (opts.has<FieldMaskOption>()) {
    AddHeader(context, "x-korv-fieldmask", opts.get<FieldMaskOption>());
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
  // A context whose call never started (an authentication failure, say)
  // has no server metadata; gRPC aborts the process when asked for it.
  if (is_client_origin || context.peer().empty()) return metadata;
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
