// Conversion of the outcome of a gRPC call into the library's `Status`.
//
// Every gRPC-based client (asynchronous call futures, long-running
// operation polling, the service stubs) goes through these functions, so
// that errors look the same everywhere. When a server sends rich error
// details (a serialized `korvel.rpc.Status` in the call's binary error
// details) those decide the code and the message; the first `ErrorInfo` and
// `RetryInfo` details are carried over and the whole message is kept as the
// status payload `internal::kStatusPayloadGrpcProto`.
#ifndef KORVEL_CLOUD_GRPC_ERROR_DELEGATE_H
#define KORVEL_CLOUD_GRPC_ERROR_DELEGATE_H

#include "cloud/status.h"
#include "korvel/rpc/status.pb.h"

#include <grpcpp/support/status.h>

#include <string>

namespace korvel {
namespace cloud {

// The `Status` of a finished gRPC call. Never fails: binary details that do
// not parse are dropped with a note appended to the message. A failed call
// never gives OK: details whose code is 0 or unknown leave the call's own
// code and message in place (their error info, retry info and payload are
// kept). Parsing the details writes nothing to stderr.
Status MakeStatusFromRpcError(grpc::Status const& status);

// The `Status` a `korvel.rpc.Status` message describes (OK for code 0,
// UNKNOWN for codes outside 1 to 16).
Status MakeStatusFromProto(korvel::rpc::Status const& proto);

namespace internal {

// A gRPC code and message as a `Status`; unknown codes become UNKNOWN.
Status MapGrpcStatusCode(grpc::StatusCode code, std::string message);

// The first `korvel.rpc.ErrorInfo` among the message's details, or an empty
// `ErrorInfo` when there is none.
ErrorInfo ErrorInfoFromProto(korvel::rpc::Status const& proto);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_GRPC_ERROR_DELEGATE_H
