// Request headers of a gRPC call, and what a finished call tells about
// itself (its peer, compression and the server's metadata).
//
// Every gRPC metadata decorator calls `SetRequestMetadata` on each call
// after adding its routing header; logging and tracing read a finished
// call's metadata with `GetRequestMetadataFromContext`.
#ifndef KORVEL_CLOUD_INTERNAL_GRPC_REQUEST_METADATA_H
#define KORVEL_CLOUD_INTERNAL_GRPC_REQUEST_METADATA_H

#include "cloud/options.h"
#include "cloud/status.h"

#include <grpcpp/client_context.h>

#include <map>
#include <string>

namespace korvel {
namespace cloud {

// The metadata of a finished call: keys sorted, equal keys in arrival order.
struct RpcMetadata {
  std::multimap<std::string, std::string> headers;
  std::multimap<std::string, std::string> trailers;
};

namespace internal {

// Adds, in order: the fixed metadata, "x-korv-api-client", the user
// project, the authority, the custom headers, the user IP (only without a
// quota user), the quota user and the field mask. A header gRPC would
// reject (which would end the process) is left out with a warning.
void SetRequestMetadata(grpc::ClientContext& context, Options const& opts,
                        std::multimap<std::string, std::string> const& fixed,
                        std::string const& api_client_header);

// OK when every option that becomes a request header (or the authority) can
// be sent: values of printable ASCII (0x20-0x7E), custom header names
// non-empty and made of a-z, 0-9, "-", "_" and ".". Otherwise
// INVALID_ARGUMENT naming the option. Metadata decorators call it before
// each call and send nothing when it fails.
Status ValidateRequestMetadataOptions(Options const& opts);

// The peer and compression of a finished call, plus the server's initial
// and trailing metadata unless the call failed inside the client
// (`is_client_origin`) or never started (no peer), in which case the server
// metadata was never received and must not be read.
RpcMetadata GetRequestMetadataFromContext(grpc::ClientContext const& context,
                                          bool is_client_origin);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_GRPC_REQUEST_METADATA_H
