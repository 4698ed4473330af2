// Turning a finished long-running `Operation` into the caller's response
// message, or into the `Status` it failed with.
#ifndef KORVEL_CLOUD_INTERNAL_EXTRACT_LONG_RUNNING_RESULT_H
#define KORVEL_CLOUD_INTERNAL_EXTRACT_LONG_RUNNING_RESULT_H

#include "cloud/status_or.h"
#include "korvel/longrunning/operations.pb.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/message.h>

#include <functional>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {

// Fills `result` from the operation's response. Errors: the input's own
// error, the operation's error, or INTERNAL when the response has the wrong
// type, does not unpack, or the operation holds neither error nor response.
// `location` (the caller's method name) prefixes the error texts.
Status ExtractOperationResultResponseImpl(
    StatusOr<korvel::longrunning::Operation> op,
    google::protobuf::Message& result,
    std::function<bool(google::protobuf::Any const&)> const& valid_response_type,
    std::string const& location);

// True when `type_url` names the message type `full_name`: it is longer
// than the name, ends with it, and has a "/" just before it (whatever comes
// before the slash is accepted). Checks both the metadata and the response
// of long-running operations.
bool TypeUrlNames(std::string const& type_url, std::string const& full_name);

// The response of a finished operation as a `ReturnType` message.
template <typename ReturnType>
StatusOr<ReturnType> ExtractOperationResult(
    StatusOr<korvel::longrunning::Operation> op, std::string const& location) {
  ReturnType result;
  auto status = ExtractOperationResultResponseImpl(
      std::move(op), result,
      [](google::protobuf::Any const& any) {
        return TypeUrlNames(any.type_url(),
                            ReturnType::descriptor()->full_name());
      },
      location);
  if (!status.ok()) return status;
  return result;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_EXTRACT_LONG_RUNNING_RESULT_H
